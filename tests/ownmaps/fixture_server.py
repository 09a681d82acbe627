#!/usr/bin/env python3
"""A local HTTP server for the download tests: 127.0.0.1 only, a free port.

Prints the port on its first line, then serves until stdin closes (the test
keeps the pipe open for as long as it needs the server).

With a folder as its argument it also serves that folder's files: the promo
list at "/promo/kst19/promo_list.txt" and any "/files/<name>" or
"/files/<folder>/<name>". Each such
request is appended to "requests.log" there; while a file "STALL" exists the
server accepts those requests and says nothing.
"""
import http.server
import os
import socketserver
import sys
import threading
import time

LIST = "\ufeffBaseLayer\r\nName=Web Base\r\nWWW=1\r\nCachePath=http://tiles.example/base/\r\n#NewMap\r\n" \
       "ImageLayer\r\nName=Web Overlay\r\nWWW=1\r\n"


def body_for(path):
    if path == "/list":
        return 200, LIST.encode("utf-16-le")
    if path == "/big":
        return 200, b"\xff\xfe" + b"A\x00" * (1536 * 1024)  # 3 MiB of UTF-16
    if path == "/odd":
        return 200, LIST.encode("utf-16-le") + b"\x41"
    if path == "/html200":
        return 200, b"<!DOCTYPE html><html><body>maintenance</body></html>"
    if path == "/html404":
        return 404, b"<!DOCTYPE html><html><body>not found</body></html>"
    if path == "/text404":
        return 404, b"\xff\xfeN\x00o\x00"
    if path == "/empty":
        return 200, b""
    if path == "/short":
        return 200, b"<!DOC"
    if path == "/preview":
        return 200, b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 4
    if path == "/bigpreview":
        return 200, b"\x89PNG\r\n\x1a\n" + b"\x00" * (2 * 1024 * 1024)
    if path == "/promo":
        return 200, b"first line\r\nsecond line\r\nthird\r\n"
    return None


FOLDER = None


def folder_answer(handler):
    """Serves the folder's files; False when the path is not one of them."""
    path = handler.path
    if path == "/promo/kst19/promo_list.txt":
        name = "promo_list.txt"
    elif path.startswith("/files/") and 1 <= len(path[7:].split("/")) <= 2 and \
            all(part not in ("", ".", "..") for part in path[7:].split("/")):
        name = path[7:]   # a file, or a file in one subfolder
    else:
        return False
    with open(os.path.join(FOLDER, "requests.log"), "a") as log:
        log.write(path + "\n")
    if os.path.exists(os.path.join(FOLDER, "STALL")):
        time.sleep(60)
        return True
    try:
        with open(os.path.join(FOLDER, name), "rb") as f:
            body = f.read()
        status = 200
    except OSError:
        status, body = 404, b""
    handler.send_response(status)
    handler.send_header("Content-Length", str(len(body)))
    handler.end_headers()
    handler.wfile.write(body)
    return True


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        if FOLDER and folder_answer(self):
            return
        if self.path == "/redirect":
            self.send_response(302)
            self.send_header("Location", "/list")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if self.path == "/redirect-file":
            self.send_response(302)
            self.send_header("Location", "file:///etc/passwd")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if self.path == "/stall":
            time.sleep(60)  # accepts, then says nothing
            return
        if self.path == "/trickle":
            data = LIST.encode("utf-16-le")
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            for i in range(0, len(data), 16):
                self.wfile.write(data[i:i + 16])
                self.wfile.flush()
                time.sleep(0.02)
            return
        answer = body_for(self.path)
        if answer is None:
            answer = (404, b"")
        status, body = answer
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    global FOLDER
    if len(sys.argv) > 1:
        FOLDER = sys.argv[1]
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()  # until the test closes the pipe
    server.shutdown()


if __name__ == "__main__":
    main()
