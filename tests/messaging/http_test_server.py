#!/usr/bin/python3
"""HTTP/1.1 origin server (optionally TLS) or HTTP proxy with CONNECT, on 127.0.0.1, for the HTTP request tests.

Origin paths: /hello, /conn (the connection's number), /echo (method, target, headers and body as received),
/chunked, /cookie, /redirect, /slow (a body sent in pieces with pauses).
The proxy answers plain requests itself with the bytes it received and tunnels CONNECT to 127.0.0.1 only.
Both log each request line to --log after the number of its connection.
"""
import argparse
import base64
import select
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

lock = threading.Lock()
counter = [0]


def next_connection():
    with lock:
        counter[0] += 1
        return counter[0]


def log_line(path, text):
    if path:
        with lock, open(path, "a", encoding="utf-8") as f:
            f.write(text + "\n")


def run_origin(args):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def setup(self):
            if args.cert:
                self.request.do_handshake()
            super().setup()
            self.number = next_connection()

        def log_message(self, fmt, *a):
            sys.stderr.write(fmt % a + "\n")

        def reply(self, code, body, headers=()):
            self.send_response(code)
            for name, value in headers:
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)

        def route(self):
            log_line(args.log, "%d %s" % (self.number, self.requestline))
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length) if length else b""
            path = self.path.split("?")[0]
            if path == "/conn":
                self.reply(200, str(self.number).encode())
            elif path == "/echo":
                head = "%s %s\n%s" % (self.command, self.path, "".join("%s: %s\n" % kv for kv in self.headers.items()))
                self.reply(200, head.encode() + b"\n" + body, [("Content-Type", "text/plain")])
            elif path == "/chunked":
                self.send_response(200)
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                for piece in (b"<config>", b"x" * 70000, b"</config>"):
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.write(b"0\r\n\r\n")
            elif path == "/cookie":
                self.reply(200, b"ok", [("Set-Cookie", "ssic=abc123; path=/"), ("Set-Cookie", "b=2")])
            elif path == "/redirect":
                self.reply(302, b"moved", [("Location", "/hello")])
            elif path == "/slow":
                self.send_response(200)
                self.send_header("Content-Length", "12")
                self.end_headers()
                for piece in (b"slow", b" bod", b"y..."):
                    self.wfile.write(piece)
                    self.wfile.flush()
                    time.sleep(0.2)
            else:
                self.reply(200, b"hello", [("Content-Type", "text/plain")])

        do_GET = do_POST = do_HEAD = route

    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    server.serve_forever()


def read_head(conn, data):
    while b"\r\n\r\n" not in data:
        piece = conn.recv(65536)
        if not piece:
            return None, b""
        data += piece
    head, _, rest = data.partition(b"\r\n\r\n")
    return head + b"\r\n\r\n", rest


def splice(a, b):
    sockets = [a, b]
    while True:
        readable, _, _ = select.select(sockets, [], [], 30)
        if not readable:
            return
        for s in readable:
            data = s.recv(65536)
            if not data:
                return
            (b if s is a else a).sendall(data)


def run_proxy(args):
    expected = "Basic " + base64.b64encode(args.auth.encode()).decode() if args.auth else None

    def handle(conn):
        number = next_connection()
        try:
            rest = b""
            while True:
                head, rest = read_head(conn, rest)
                if head is None:
                    return
                lines = head.decode("latin-1").split("\r\n")
                log_line(args.log, "%d %s" % (number, lines[0]))
                headers = {l.split(":", 1)[0].lower(): l.split(":", 1)[1].strip() for l in lines[1:] if ":" in l}
                if expected and headers.get("proxy-authorization") != expected:
                    conn.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n"
                                 b"Connection: close\r\n\r\n")
                    return
                method, target = lines[0].split(" ")[:2]
                if method == "CONNECT":
                    host, port = target.rsplit(":", 1)
                    if host not in ("127.0.0.1", "localhost"):
                        conn.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
                        return
                    upstream = socket.create_connection(("127.0.0.1", int(port)))
                    conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
                    splice(conn, upstream)
                    upstream.close()
                    return
                length = int(headers.get("content-length", "0"))
                body = rest
                while len(body) < length:
                    piece = conn.recv(65536)
                    if not piece:
                        return
                    body += piece
                body, rest = body[:length], body[length:]
                answer = head + body
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n%s" % (len(answer), answer))
        finally:
            conn.close()

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(16)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=handle, args=(conn,), daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--proxy", action="store_true")
    parser.add_argument("--auth", default="")
    parser.add_argument("--cert", default="")
    parser.add_argument("--key", default="")
    parser.add_argument("--log", default="")
    args = parser.parse_args()
    if args.proxy:
        run_proxy(args)
    else:
        run_origin(args)


if __name__ == "__main__":
    main()
