#!/usr/bin/env python3
"""Scripted HTTP/1.1 server for the transport tests, on a free loopback port.

Prints the port on its first line. With --cert and --key it speaks TLS.
"""
import argparse
import hashlib
import http.server
import json
import socketserver
import ssl
import sys


def read_chunked(stream):
    body = b""
    while True:
        size = int(stream.readline().split(b";")[0], 16)
        if size == 0:
            while stream.readline() not in (b"\r\n", b"\n", b""):
                pass
            return body
        body += stream.read(size)
        stream.readline()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def raw(self, text):
        self.wfile.write(text)
        self.wfile.flush()
        self.close_connection = True

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            return read_chunked(self.rfile), True
        return self.rfile.read(int(self.headers.get("Content-Length", "0"))), False

    def dispatch(self):
        path = self.path
        if path.startswith("/bytes/"):
            self.reply(200, b"x" * int(path.split("/")[2]), [("Content-Type", "text/plain")])
        elif path == "/echo":
            body, chunked = self.read_body()
            self.reply(200, json.dumps({
                "method": self.command,
                "length": len(body),
                "sha256": hashlib.sha256(body).hexdigest(),
                "chunked": chunked,
                "headers": {k.lower(): v for k, v in self.headers.items()},
            }).encode(), [("Content-Type", "application/json")])
        elif path == "/cookie":
            self.reply(200, b"", [("Set-Cookie", "seen=yes; Path=/"), ("Set-Cookie", "bad=1; Domain=com")])
        elif path == "/continue":
            self.raw(b"HTTP/1.1 100 Continue\r\nX-Interim: yes\r\n\r\n"
                     b"HTTP/1.1 201 Created\r\nX-Final: yes\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok")
        elif path == "/bad-status":
            self.raw(b"HTTP/1.1 abc\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        else:
            self.reply(404, b"not found")

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = do_PROPFIND = dispatch


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    options = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    if options.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.cert, options.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
