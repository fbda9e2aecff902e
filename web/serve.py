"""Serves the page's folder on 127.0.0.1 with the two headers that make it
cross-origin isolated (the threaded build needs SharedArrayBuffer):
    Cross-Origin-Opener-Policy: same-origin
    Cross-Origin-Embedder-Policy: require-corp
--plain serves it without them, as a host that sends no such headers does.

Only the folder's regular files are served (a link that leads out of the
folder, a folder itself, anything else: 404; a folder's address gives its
index.html); nothing is listed. Connections wait, with no thread of their
own, until their request arrives; a connection idle for --idle seconds is
closed, and so is the longest idle one when --connections are open. A few
threads (--threads) answer the requests.
"""
import argparse
import collections
import concurrent.futures
import functools
import http.server
import os
import selectors
import socket
import threading
import time
import urllib.parse


class Handler(http.server.SimpleHTTPRequestHandler):
    isolated = True
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript", ".mjs": "text/javascript"}
    # A client that stops while sending its request, or reading the answer.
    timeout = 10

    def end_headers(self):
        if self.isolated:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def regular_file(self):
        """The served file's path, or None where the address names no
        regular file inside the folder."""
        path = urllib.parse.unquote(self.path.split("?", 1)[0].split("#", 1)[0], errors="strict")
        if "\0" in path or not path.startswith("/"):
            raise ValueError("a path that no file has")
        if path.endswith("/"):
            path += "index.html"
        root = os.path.realpath(self.directory)
        wanted = os.path.realpath(os.path.join(root, *[p for p in path.split("/") if p not in ("", ".", "..")]))
        if os.path.commonpath([root, wanted]) != root or not os.path.isfile(wanted):
            return None
        return wanted

    def send_head(self):
        try:
            wanted = self.regular_file()
        except (ValueError, UnicodeDecodeError):
            self.send_error(400, "Bad request")
            return None
        if wanted is None:
            self.send_error(404, "File not found")
            return None
        try:
            f = open(wanted, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        try:
            size = os.fstat(f.fileno()).st_size
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(wanted))
            self.send_header("Content-Length", str(size))
            self.end_headers()
            return f
        except BaseException:
            f.close()
            raise

    def list_directory(self, path):
        self.send_error(404, "File not found")
        return None

    def log_message(self, *args):
        pass


class Server:
    """Accepts connections on one thread, keeps them in a selector while
    they say nothing, and hands each that has sent something to one of the
    answering threads."""

    def __init__(self, handler, port, threads, connections, idle):
        self.handler = handler
        self.connections = connections
        self.idle = idle
        self.listener = socket.create_server(("127.0.0.1", port), backlog=1024)
        self.listener.setblocking(False)
        self.server_address = self.listener.getsockname()
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.listener, selectors.EVENT_READ)
        self.waiting = collections.OrderedDict()  # socket -> when it came, the longest waiting first
        self.answering = 0
        self.count = threading.Lock()  # guards answering
        self.pool = concurrent.futures.ThreadPoolExecutor(max_workers=threads)

    def close(self, conn):
        try:
            conn.close()
        except OSError:
            pass

    def stop_waiting(self, conn):
        self.selector.unregister(conn)
        del self.waiting[conn]

    def full(self):
        with self.count:
            return len(self.waiting) + self.answering >= self.connections

    def make_room(self):
        """Closes the longest idle connection; False where none is idle."""
        if not self.waiting:
            return False
        oldest = next(iter(self.waiting))
        self.stop_waiting(oldest)
        self.close(oldest)
        return True

    def accept(self):
        """Accepts what the backlog holds; False where every connection
        open is being answered (the rest then wait in the backlog)."""
        while True:
            if self.full() and not self.make_room():
                return False
            try:
                conn, _ = self.listener.accept()
            except (BlockingIOError, InterruptedError):
                return True
            except OSError:
                # Out of descriptors: the longest idle connection makes room.
                if not self.make_room():
                    return False
                continue
            conn.setblocking(False)
            self.waiting[conn] = time.monotonic()
            self.selector.register(conn, selectors.EVENT_READ)

    def answer(self, conn):
        try:
            conn.setblocking(True)
            self.handler(conn, conn.getpeername(), self)
        except Exception:  # a client gone mid-answer, or anything else: the connection ends quietly
            pass
        finally:
            self.close(conn)
            with self.count:
                self.answering -= 1

    def serve_forever(self):
        listening = True
        while True:
            if not listening and not self.full():
                self.selector.register(self.listener, selectors.EVENT_READ)
                listening = True
            for key, _ in self.selector.select(timeout=1 if listening else 0.05):
                if key.fileobj is self.listener:
                    if not self.accept():
                        self.selector.unregister(self.listener)
                        listening = False
                    continue
                conn = key.fileobj
                self.stop_waiting(conn)
                with self.count:
                    self.answering += 1
                self.pool.submit(self.answer, conn)
            too_old = time.monotonic() - self.idle
            while self.waiting:
                conn, since = next(iter(self.waiting.items()))
                if since > too_old:
                    break
                self.stop_waiting(conn)
                self.close(conn)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=8032)
    parser.add_argument("--plain", action="store_true", help="without the isolation headers")
    parser.add_argument("--threads", type=int, default=8, help="threads answering requests (8)")
    parser.add_argument("--connections", type=int, default=256, help="connections kept open at most (256)")
    parser.add_argument("--idle", type=float, default=10, help="seconds a connection may wait idle (10)")
    args = parser.parse_args()
    handler = type("Served", (Handler,), {"isolated": not args.plain})
    server = Server(functools.partial(handler, directory=args.folder), args.port, args.threads,
                    args.connections, args.idle)
    print(f"serving {args.folder} on http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
