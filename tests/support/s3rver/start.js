// Starts s3rver on 127.0.0.1 and prints the port it listens on once the buckets exist.
// Usage: node start.js <data folder> <bucket>...
'use strict'

const fs = require('node:fs')
const S3rver = require('@20minutes/s3rver')
const signatureV2 = require('@20minutes/s3rver/lib/signature/v2')

// s3rver 5.0.0 builds the Version 2 string to sign of a header-signed request with an empty date (it reads the
// expiry of query signing), so it would refuse every correctly signed request that dates itself with "Date".
// S3 signs the "Date" value unless "x-amz-date" is present; make s3rver do the same.
const stringToSignV2 = signatureV2.getStringToSign
signatureV2.getStringToSign = (canonicalRequest) => {
  const { headers, timestamp } = canonicalRequest
  const date = timestamp ?? (headers['x-amz-date'] ? '' : headers.date)
  return stringToSignV2({ ...canonicalRequest, timestamp: date })
}

// For a virtual-host request s3rver also puts the bucket in front of the Version 4 canonical URI, where S3 signs
// the path as sent (the documented examples do), so it would refuse every correct virtual-host request.
// Take the bucket named by the host (s3rver's own host pattern) off again.
const signatureV4 = require('@20minutes/s3rver/lib/signature/v4')
const stringToSignV4 = signatureV4.getStringToSign
const virtualHost = /^(?:(.+)\.)?s3(-website)?([-.].+)?\.amazonaws\.com$/
signatureV4.getStringToSign = (canonicalRequest, signature) => {
  const host = (canonicalRequest.headers.host || '').replace(/:\d+$/, '')
  const [, bucket] = virtualHost.exec(host) || []
  const prefix = bucket ? `/${encodeURIComponent(bucket)}` : undefined
  const uri =
    prefix && (canonicalRequest.uri === prefix || canonicalRequest.uri.startsWith(`${prefix}/`))
      ? canonicalRequest.uri.slice(prefix.length) || '/'
      : canonicalRequest.uri
  return stringToSignV4({ ...canonicalRequest, uri }, signature)
}

const [directory, ...buckets] = process.argv.slice(2)
if (!directory || buckets.length === 0) {
  console.error('usage: start.js <data folder> <bucket>...')
  process.exit(2)
}
fs.mkdirSync(directory, { recursive: true })

const server = new S3rver({
  address: '127.0.0.1',
  port: 0,
  silent: true,
  directory,
  // Virtual-host requests arrive as <bucket>.s3[-<region>].amazonaws.com, mapped to loopback by the client.
  serviceEndpoint: 'amazonaws.com',
  vhostBuckets: true,
  configureBuckets: buckets.map((name) => ({ name, configs: [] })),
})

server.run().then(
  ({ port }) => console.log(port),
  (error) => {
    console.error(`s3rver failed to start: ${error.message}`)
    process.exit(1)
  }
)

for (const signal of ['SIGTERM', 'SIGINT']) {
  process.on(signal, () => server.close().finally(() => process.exit(0)))
}
