"""Serves the files of a folder on 127.0.0.1 for the music benchmark, as the video service
serves its streams: "Range: bytes=A-B" and "bytes=A-" answered with 206, an ETag, keep-alive.
/videoplayback?itag=N serves the file named N; any other path the file of that name.
GET /bytes answers with the body bytes sent per path since the last /bytes, as JSON, and
starts counting anew.

usage: python3 rangeserve.py FOLDER PORT
"""
import json
import os
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

FOLDER = sys.argv[1]
SENT = {}
LOCK = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urlsplit(self.path)
        if url.path == "/bytes":
            with LOCK:
                counted = dict(SENT)
                SENT.clear()
            self.answer(200, json.dumps(counted).encode(), [("Content-Type", "application/json")])
            return
        name = url.path.lstrip("/").replace("/", "_")
        if url.path == "/videoplayback":
            name = parse_qs(url.query).get("itag", [""])[0]
        path = os.path.join(FOLDER, name)
        if not name or not os.path.isfile(path):
            self.answer(404, b"not found")
            return
        size = os.path.getsize(path)
        first, last = 0, size - 1
        status = 200
        wanted = self.headers.get("Range", "")
        if wanted.startswith("bytes="):
            start, _, end = wanted[6:].partition("-")
            first = int(start)
            if end:
                last = min(int(end), size - 1)
            if first > last:
                self.answer(416, b"", [("Content-Range", "bytes */%d" % size)])
                return
            status = 206
        self.send_response(status)
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("ETag", '"%d-%d"' % (size, int(os.path.getmtime(path))))
        self.send_header("Content-Length", str(last + 1 - first))
        if status == 206:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, size))
        self.end_headers()
        self.wfile.flush()
        with open(path, "rb") as source:
            sent = os.sendfile(self.wfile.fileno(), source.fileno(), first, last + 1 - first)
            todo = last + 1 - first - sent
            offset = first + sent
            while todo > 0:
                more = os.sendfile(self.wfile.fileno(), source.fileno(), offset, todo)
                if more <= 0:
                    break
                todo -= more
                offset += more
                sent += more
        with LOCK:
            SENT[url.path] = SENT.get(url.path, 0) + sent


ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2])), Handler).serve_forever()
