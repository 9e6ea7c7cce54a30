#!/usr/bin/env python3
"""A stand-in for Google's token endpoint on 127.0.0.1:PORT that writes the code of every exchange it is asked for
into FILE, one a line, and refuses each one as Google refuses a code it did not give.

  token-server.py PORT FILE
"""
import http.server
import sys
import urllib.parse


class TokenEndpoint(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        form = urllib.parse.parse_qs(self.rfile.read(int(self.headers.get("Content-Length", "0"))).decode())
        with open(sys.argv[2], "a") as codes:
            codes.write(form.get("code", [""])[0] + "\n")
        body = b'{"error": "invalid_grant"}'
        self.send_response(400)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *arguments):
        pass


http.server.HTTPServer(("127.0.0.1", int(sys.argv[1])), TokenEndpoint).serve_forever()
