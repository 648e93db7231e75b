#!/usr/bin/env python3
"""Scripted HTTPS feed server for the feed tests, on a free loopback port.

Prints the port on its first line. Every request reads <root>/routes.json
anew, so a test changes the answers between refreshes:
  {"/path": {"status": 200, "file": "name-in-root", "etag": "\"v1\""}}
A route with an etag answers 304 when If-None-Match names it. Each request
is appended to <root>/requests.log as one JSON line: path and headers.
"""
import argparse
import http.server
import json
import os
import socketserver
import ssl
import sys


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."

    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(os.path.join(self.root, "requests.log"), "a") as log:
            log.write(json.dumps({"path": self.path, "headers": {k.lower(): v for k, v in self.headers.items()}}) + "\n")
        with open(os.path.join(self.root, "routes.json")) as routes_file:
            route = json.load(routes_file).get(self.path)
        if route is None:
            return self.reply(404, b"")
        etag = route.get("etag")
        if etag is not None and self.headers.get("If-None-Match") == etag:
            return self.reply(304, None, etag)
        body = b""
        if "file" in route:
            with open(os.path.join(self.root, route["file"]), "rb") as body_file:
                body = body_file.read()
        self.reply(route.get("status", 200), body, etag)

    def reply(self, status, body, etag=None):
        self.send_response(status)
        if etag is not None:
            self.send_header("ETag", etag)
        if body is not None:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body:
            self.wfile.write(body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    args = parser.parse_args()
    Handler.root = args.root
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
