#!/usr/bin/python3
# Serves build/web on 127.0.0.1 and prints the address (the port is free one unless given).
#   web/serve.py [--port N] [--dir build/web]
# Every answer says "no-cache", so a new build (and its service worker) is picked up at the next load;
# .wasm goes out as application/wasm, which the browser needs to compile it while it downloads.
import argparse
import functools
import http.server
import os
import sys

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.webmanifest': 'application/manifest+json',
    '.png': 'image/png',
}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def end_headers(self):
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def log_message(self, format, *args):
        if os.environ.get('HOWZAT_SERVE_LOG'):
            super().log_message(format, *args)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    parser = argparse.ArgumentParser(description='Serve the browser build on 127.0.0.1')
    parser.add_argument('--port', type=int, default=0, help='port (default: a free one)')
    parser.add_argument('--dir', default=os.path.join(root, 'build', 'web'), help='folder to serve')
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.dir, 'index.html')):
        print(f'serve.py: {args.dir} has no index.html: run web/build.sh first', file=sys.stderr)
        return 1
    handler = functools.partial(Handler, directory=args.dir)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', args.port), handler)
    print(f'Howzat: http://127.0.0.1:{server.server_address[1]}/', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
