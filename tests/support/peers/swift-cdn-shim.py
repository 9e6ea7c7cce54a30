#!/usr/bin/env python3
"""What Rackspace Cloud Files has and OpenStack Swift lacks, in front of the Swift of the tests, over HTTPS.

Authentication at "/v1.0" (and "/uk/v1.0" for the second region) goes on to Swift's tempauth; its reply comes back
with "X-Cdn-Management-Url" naming this shim. The CDN management interface lists the account's containers, a
container counting as published on the CDN when anyone may read it (".r:*"), with Swift's public address of the
container as its CDN address, and answers purges of objects. Every CDN call needs a token that Swift accepts.
Usage: swift-cdn-shim.py PORT SWIFT_PORT CERT KEY CA
"""
import http.client
import http.server
import json
import ssl
import sys
import urllib.parse

port, swift_port, cert, key, ca = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
client_context = ssl.create_default_context(cafile=ca)


def swift(method, path, headers):
    connection = http.client.HTTPSConnection("127.0.0.1", swift_port, context=client_context)
    connection.request(method, path, headers=headers)
    reply = connection.getresponse()
    return reply.status, reply.headers, reply.read()


class Shim(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def answer(self, status, headers=(), body=b""):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path)
        if path.path in ("/v1.0", "/uk/v1.0"):
            self.authenticate()
        elif path.path.startswith("/cdn/"):
            self.list_cdn_containers(path.path[len("/cdn/"):])
        else:
            self.answer(404)

    def do_DELETE(self):
        parts = self.path.split("/", 4)  # "", "cdn", account, container, object
        if len(parts) < 5 or parts[1] != "cdn" or not self.token_accepted(parts[2]):
            self.answer(401 if len(parts) == 5 else 404)
            return
        self.answer(204)

    def authenticate(self):
        status, headers, body = swift("GET", "/auth/v1.0", {
            "X-Auth-User": self.headers.get("X-Auth-User", ""), "X-Auth-Key": self.headers.get("X-Auth-Key", "")})
        if status // 100 != 2:
            self.answer(status, body=body)
            return
        storage = headers["X-Storage-Url"]
        account = urllib.parse.urlsplit(storage).path.rsplit("/", 1)[1]
        self.answer(status, [("X-Auth-Token", headers["X-Auth-Token"]), ("X-Storage-Url", storage),
                             ("X-Cdn-Management-Url", "https://127.0.0.1:%d/cdn/%s" % (port, account))])

    def token_accepted(self, account):
        status, _, _ = swift("HEAD", "/v1/" + account, {"X-Auth-Token": self.headers.get("X-Auth-Token", "")})
        return status // 100 == 2

    def list_cdn_containers(self, account):
        token = {"X-Auth-Token": self.headers.get("X-Auth-Token", "")}
        status, _, body = swift("GET", "/v1/%s?format=json" % account, token)
        if status // 100 != 2:
            self.answer(status, body=body)
            return
        listing = []
        for container in json.loads(body or b"[]"):
            name = container["name"]
            quoted = urllib.parse.quote(name)
            _, headers, _ = swift("HEAD", "/v1/%s/%s" % (account, quoted), token)
            public = ".r:*" in headers.get("X-Container-Read", "")
            address = "127.0.0.1:%d/v1/%s/%s" % (swift_port, account, quoted)
            listing.append({"name": name, "cdn_enabled": public, "ttl": 86400, "log_retention": False,
                            "cdn_uri": "http://" + address, "cdn_ssl_uri": "https://" + address,
                            "cdn_streaming_uri": "https://" + address, "cdn_ios_uri": "https://" + address})
        self.answer(200, [("Content-Type", "application/json")], json.dumps(listing).encode())

    def log_message(self, format, *args):
        sys.stdout.write("%s\n" % (format % args))
        sys.stdout.flush()


server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Shim)
server_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
server_context.load_cert_chain(cert, key)
server.socket = server_context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
