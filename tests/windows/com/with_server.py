#!/usr/bin/env python3
"""Runs a command with a small HTTP server beside it on 127.0.0.1.

The command gets two more arguments: the server's port, and a port where
nothing listens (a socket bound without listening, held until the end, so a
connection there is refused). The server answers GET /STATUS/HEX/... with
that status and the bytes HEX spells as its body, as UTF-8 text, and
GET /STATUS/... with that status and no body. It stops with the command,
whose exit code it passes on.
"""
import http.server
import socket
import subprocess
import sys
import threading


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        parts = self.path.split("/")
        try:
            status = int(parts[1])
            body = bytes.fromhex(parts[2]) if len(parts) > 3 else b""
        except (IndexError, ValueError):
            status, body = 400, b"bad request"
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    with socket.socket() as closed:
        closed.bind(("127.0.0.1", 0))
        ports = [str(server.server_address[1]), str(closed.getsockname()[1])]
        try:
            code = subprocess.call(sys.argv[1:] + ports)
        finally:
            server.shutdown()
            server.server_close()
    sys.exit(code)


if __name__ == "__main__":
    main()
