#!/usr/bin/python3
# Serves build/web as a static host does, on 127.0.0.1 unless another address is given, and prints
# the address (a free port unless given).
#   web/serve.py [--host ADDRESS] [--port N] [--dir build/web]
#   web/serve.py --host 0.0.0.0 --port 8000    # every address of the machine: a phone on the same network
# A port already in use, or an address the machine does not have, is one line on stderr and exit 1.
# Connections are kept open (HTTP/1.1). Answers are compressed for a browser that accepts it, so what
# crosses the wire is the real download: Brotli where the build left a file's .br beside it
# (web/build.sh writes them, as a static host serves its precompressed copies; one older than its file
# is stale and left alone), else gzip (pictures only when that makes them smaller). Every answer says
# "no-cache" and carries an ETag of its bytes: a browser or the service worker revalidates and gets a
# bodiless 304 while a file is unchanged, and a new build (with its service worker) at the next load.
# .wasm goes out as application/wasm, which the browser needs to compile it while it downloads. Every
# answer also carries the headers a static host should send (README): X-Content-Type-Options: nosniff
# and the Content-Security-Policy the folder's index.html carries in its <meta> (web/build.sh writes it
# there: web/csp.txt with the hash of the page's style; a page without one gets "default-src 'none'").
# A page's answer also names what its <link rel="preload"> tags ask for in a Link header, so the
# browser asks for them as the answer's headers come in, before it has read the page.
import argparse
import errno
import functools
import gzip
import hashlib
import html
import http.server
import os
import re
import socket
import sys
import threading
import urllib.parse

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.webmanifest': 'application/manifest+json',
    '.png': 'image/png',
    '.json': 'application/json',
}


POLICY = re.compile(rb'<meta http-equiv="Content-Security-Policy" content="([^"<>]*)">')
# What a folder whose page carries no policy is sent with: nothing may load.
NO_POLICY = "default-src 'none'"


def page_policy(page):
    """The Content-Security-Policy a page's <meta> carries, or None."""
    m = POLICY.search(page)
    return html.unescape(m[1].decode()) if m else None


PRELOAD = re.compile(rb'<link rel="preload" href="([^"<>]+)" as="([a-z]+)"( crossorigin)?>')


def preload_header(page):
    """The Link header naming the page's preloads, or None."""
    links = [f'<{m[1].decode()}>; rel=preload; as={m[2].decode()}' + ('; crossorigin' if m[3] else '')
             for m in PRELOAD.finditer(page)]
    return ', '.join(links) or None


class Files:
    """File bytes, their compressed forms and ETags, and a page's Link header and policy, kept while the
    files' sizes and times stay the same."""

    def __init__(self):
        self._lock = threading.Lock()
        self._entries = {}

    def get(self, path):
        st = os.stat(path)
        try:
            br = os.stat(path + '.br')
            br = (br.st_mtime_ns, br.st_size) if br.st_mtime_ns >= st.st_mtime_ns else None
        except OSError:
            br = None
        key = (st.st_mtime_ns, st.st_size, br)
        with self._lock:
            entry = self._entries.get(path)
        if entry and entry[0] == key:
            return entry[1]
        with open(path, 'rb') as f:
            raw = f.read()
        tag = hashlib.sha256(raw).hexdigest()[:20]
        packed = gzip.compress(raw, compresslevel=6, mtime=0)
        forms = {'identity': (raw, f'"{tag}"')}
        if len(packed) < len(raw):
            forms['gzip'] = (packed, f'"{tag}-gz"')
        if br:
            with open(path + '.br', 'rb') as f:
                forms['br'] = (f.read(), f'"{tag}-br"')
        page = path.endswith('.html')
        found = (forms, preload_header(raw) if page else None, page_policy(raw) if page else None)
        with self._lock:
            self._entries[path] = (key, found)
        return found


class Handler(http.server.SimpleHTTPRequestHandler):
    # Connections stay open for the next request, as a static host keeps them: a browser asking for the
    # page's preloads and scripts does not pay a new connection for each (every answer has its length).
    protocol_version = 'HTTP/1.1'
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}
    files = Files()

    def do_GET(self):
        self.answer(body=True)

    def do_HEAD(self):
        self.answer(body=False)

    def answer(self, body):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not urllib.parse.urlsplit(self.path).path.endswith('/'):
                self.send_response(301)
                self.send_header('Location', urllib.parse.urlsplit(self.path).path + '/')
                self.send_header('Content-Length', '0')
                self.end_headers()
                return
            path = os.path.join(path, 'index.html')
        if not os.path.isfile(path):
            self.send_error(404, 'File not found')
            return
        forms, link, _ = self.files.get(path)
        accepted = accepted_encodings(self.headers.get('Accept-Encoding', ''))
        encoding = next((e for e in ('br', 'gzip') if e in forms and e in accepted), 'identity')
        data, tag = forms[encoding]
        if tag in [t.strip() for t in self.headers.get('If-None-Match', '').split(',')]:
            self.send_response(304)
            self.send_header('ETag', tag)
            self.end_headers()
            return
        self.send_response(200)
        if link:
            self.send_header('Link', link)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Length', str(len(data)))
        if encoding != 'identity':
            self.send_header('Content-Encoding', encoding)
        self.send_header('ETag', tag)
        self.end_headers()
        if body:
            self.wfile.write(data)

    def end_headers(self):
        self.send_header('X-Content-Type-Options', 'nosniff')
        self.send_header('Content-Security-Policy', self.policy())
        self.send_header('Cache-Control', 'no-cache')
        self.send_header('Vary', 'Accept-Encoding')
        super().end_headers()

    def policy(self):
        """The policy of the folder's page, which every answer carries."""
        try:
            return self.files.get(os.path.join(self.directory, 'index.html'))[2] or NO_POLICY
        except OSError:
            return NO_POLICY

    def log_message(self, format, *args):
        if os.environ.get('HOWZAT_SERVE_LOG'):
            super().log_message(format, *args)


def accepted_encodings(header):
    """The content codings an Accept-Encoding header accepts: those it names without q=0."""
    found = set()
    for part in header.split(','):
        name, *params = [p.strip() for p in part.split(';')]
        q = 1.0
        for p in params:
            if p.lower().startswith('q='):
                try:
                    q = float(p[2:])
                except ValueError:
                    q = 0.0
        if name and q > 0:
            found.add(name.lower())
    return found


def network_addresses(port):
    """The addresses another device on the network may reach this one at (the machine's own, no traffic)."""
    found = set()
    try:
        # The address the machine would send from (a UDP socket's connect sends nothing).
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.connect(('192.0.2.1', 9))
            found.add(s.getsockname()[0])
        for _, _, _, _, addr in socket.getaddrinfo(socket.gethostname(), None, socket.AF_INET):
            found.add(addr[0])
    except OSError:
        pass
    found = {a for a in found if not a.startswith('127.') and a != '0.0.0.0'}
    return ', '.join(f'http://{a}:{port}/' for a in sorted(found)) or 'none found'


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    parser = argparse.ArgumentParser(description='Serve the browser build (on 127.0.0.1 unless --host says)')
    parser.add_argument('--host', default='127.0.0.1',
                        help='address to serve on (default 127.0.0.1; 0.0.0.0 for every address of the machine)')
    parser.add_argument('--port', type=int, default=0, help='port (default: a free one)')
    parser.add_argument('--dir', default=os.path.join(root, 'build', 'web'), help='folder to serve')
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.dir, 'index.html')):
        print(f'serve.py: {args.dir} has no index.html: run web/build.sh first', file=sys.stderr)
        return 1
    handler = functools.partial(Handler, directory=args.dir)
    try:
        server = http.server.ThreadingHTTPServer((args.host, args.port), handler)
    except OSError as e:
        print(f'serve.py: cannot serve on {args.host} port {args.port}: {e.strerror}'
              + ('; give another with --port N (make web WEB_PORT=N)' if e.errno == errno.EADDRINUSE else ''),
              file=sys.stderr)
        return 1
    port = server.server_address[1]
    if args.host in ('0.0.0.0', ''):
        print(f'Howzat: http://127.0.0.1:{port}/ (and on this machine\'s network: {network_addresses(port)})',
              flush=True)
    else:
        print(f'Howzat: http://{args.host}:{port}/', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
