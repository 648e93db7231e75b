#!/usr/bin/env python3
"""Scripted HTTP/1.1 server for the transport tests, on a free loopback port.

Prints the port on its first line. With --cert and --key it speaks TLS.
"""
import argparse
import hashlib
import http.server
import json
import socketserver
import re
import ssl
import sys
import time
import urllib.parse

DIGEST_REALM = "peer"
DIGEST_NONCE = "5f2b0c1d9e"
DIGEST_OPAQUE = "op4que"
USER, PASSWORD = "u", "p"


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


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


def digest_accepted(value, method):
    """Checks an Authorization: Digest value for USER and PASSWORD (MD5, qop auth)."""
    if not value.startswith("Digest "):
        return False
    fields = {k: a or b for k, a, b in re.findall(r'(\w+)=(?:"([^"]*)"|([^,\s]*))', value[7:])}
    ha1 = md5(f"{USER}:{DIGEST_REALM}:{PASSWORD}")
    ha2 = md5(f"{method}:{fields.get('uri')}")
    expected = md5(f"{ha1}:{DIGEST_NONCE}:{fields.get('nc')}:{fields.get('cnonce')}:auth:{ha2}")
    return (fields.get("username") == USER and fields.get("nonce") == DIGEST_NONCE and
            fields.get("opaque") == DIGEST_OPAQUE and fields.get("qop") == "auth" and fields.get("response") == expected)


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

    def chunked(self, pieces, pause):
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        try:
            for piece in pieces:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
                time.sleep(pause)
            self.wfile.write(b"0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True  # the client stopped reading

    def challenge(self, header_value, accepted):
        if accepted:
            self.reply(200, b"welcome")
        else:
            self.reply(401, b"who are you", [("WWW-Authenticate", header_value)])

    def dispatch(self):
        path = self.path
        authorization = self.headers.get("Authorization", "")
        if path.startswith("/redirect/"):
            hops = int(path.split("/")[2])
            if hops == 0:
                self.reply(200, b"arrived")
            else:
                self.reply(302, b"moving", [("Location", f"/redirect/{hops - 1}")])
        elif path.startswith("/to?"):
            self.reply(302, b"", [("Location", path[4:])])
        elif path == "/set-and-redirect":
            self.reply(302, b"", [("Set-Cookie", "trip=1; Path=/"), ("Location", "/cookie-echo")])
        elif path.startswith("/set-cookie?"):
            self.reply(200, b"", [("Set-Cookie", urllib.parse.unquote(path[len("/set-cookie?"):]))])
        elif path == "/cookie-echo":
            self.reply(200, self.headers.get("Cookie", "").encode())
        elif path == "/basic":
            self.challenge('Basic realm="peer"', authorization == "Basic dTpw")
        elif path == "/bearer":
            self.challenge('Bearer realm="peer"', authorization == "Bearer tok")
        elif path == "/digest":
            self.challenge(f'Digest realm="{DIGEST_REALM}", nonce="{DIGEST_NONCE}", opaque="{DIGEST_OPAQUE}", '
                           'qop="auth,auth-int", algorithm=MD5', digest_accepted(authorization, self.command))
        elif path == "/chunked":
            self.chunked([b"one,", b"two,", b"three"], 0)
        elif path == "/slow":
            self.chunked([b"s"] * 5, 0.05)
        elif path == "/stall":
            time.sleep(3)
            self.reply(200, b"too late")
        elif path.startswith("/bytes/"):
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
