"""A CardDAV server of our own on 127.0.0.1, in Python's http.server, for
what real servers never do. It holds one address book, /book/, in memory
(PROPFIND of depth 0 and 1, addressbook-multiget, PUT and DELETE with their
preconditions; sync-collection is refused, so that ktk lists the book),
asks for Basic authentication, and notes every request with the origin it
came to and the credentials it carried. A test makes it misbehave through
`hook(request)`, which may answer a request itself (and then gives True),
and through `listing(hrefs)`, which may change the hrefs and ETags that a
listing names. It may listen on several origins at once (another port,
another address of this machine), all serving the same book.
"""
import base64
import http.server
import re
import threading
import urllib.parse

USER, PASSWORD = "anna", "heslo"
BOOK = "/book/"


def multistatus(responses):
    return (b'<?xml version="1.0" encoding="utf-8"?>\n<d:multistatus xmlns:d="DAV:" '
            b'xmlns:c="urn:ietf:params:xml:ns:carddav">' + b"".join(responses) + b"</d:multistatus>")


def response(href, props, status=b"HTTP/1.1 200 OK"):
    if isinstance(href, str):
        href = href.encode()
    return (b"<d:response><d:href>" + href + b"</d:href><d:propstat><d:prop>" + props +
            b"</d:prop><d:status>" + status + b"</d:status></d:propstat></d:response>")


def etag_prop(etag):
    return b"<d:getetag>" + etag.encode() + b"</d:getetag>"


def escaped(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace("\r", "&#13;").encode()


def vcard(uid, first, surname, town="", phone=""):
    return ("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%s\r\nFN:%s %s\r\nN:%s;%s;;;\r\nADR;TYPE=home:;;;%s;;;\r\n"
            "TEL;TYPE=home:%s\r\nEND:VCARD\r\n" % (uid, first, surname, surname, first, town, phone))


class Request:
    def __init__(self, handler, origin, body):
        self.handler = handler
        self.origin = origin
        self.method = handler.command
        self.path = handler.path
        self.headers = handler.headers
        self.body = body
        self.authorization = handler.headers.get("Authorization")

    def answer(self, status, body=b"", headers=()):
        self.handler.send_response(status)
        for name, value in headers:
            self.handler.send_header(name, value)
        self.handler.send_header("Content-Length", str(len(body)))
        self.handler.end_headers()
        self.handler.wfile.write(body)

    def start_answer(self, status, headers=()):
        """Headers without a length: the body that follows ends with the connection."""
        self.handler.send_response(status)
        for name, value in headers:
            self.handler.send_header(name, value)
        self.handler.send_header("Connection", "close")
        self.handler.end_headers()
        self.handler.close_connection = True


class MisbehavingServer:
    def __init__(self, realm="ktk"):
        self.cards = {}  # name -> text
        self.etags = {}  # name -> ETag
        self.version = 0
        self.realm = realm
        self.requests = []  # (origin, method, path, authorization)
        self.hook = lambda request: False
        self.listing = lambda hrefs: hrefs
        self.servers = []
        self.lock = threading.Lock()

    # ---- Setting up ----

    def listen(self, host="127.0.0.1"):
        """Serves the book on another origin too; gives its URL ("http://host:port/")."""
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def handle_one(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                request = Request(self, "http://%s:%d" % self.server.server_address[:2], body)
                with outer.lock:
                    outer.requests.append((request.origin, request.method, request.path, request.authorization))
                try:
                    if not outer.hook(request):
                        outer.serve(request)
                except (BrokenPipeError, ConnectionResetError):
                    self.close_connection = True

            do_GET = do_PUT = do_DELETE = do_PROPFIND = do_REPORT = handle_one

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer((host, 0), Handler)
        server.daemon_threads = True
        thread = threading.Thread(target=server.serve_forever, daemon=True)
        thread.start()
        self.servers.append((server, thread))
        return "http://%s:%d/" % (host, server.server_address[1])

    def close(self):
        for server, thread in self.servers:
            server.shutdown()
            server.server_close()
            thread.join(timeout=10)

    def put(self, name, text):
        self.version += 1
        self.cards[name] = text
        self.etags[name] = '"%d"' % self.version

    # ---- Serving ----

    def authorised(self, request):
        expected = "Basic " + base64.b64encode(("%s:%s" % (USER, PASSWORD)).encode()).decode()
        return request.authorization == expected

    def serve(self, request):
        if not self.authorised(request):
            request.answer(401, b"", [("WWW-Authenticate", 'Basic realm="%s"' % self.realm)])
            return
        path = urllib.parse.unquote(request.path)
        name = path[len(BOOK):] if path.startswith(BOOK) else None
        if request.method == "PROPFIND" and path == BOOK:
            if request.headers.get("Depth") == "0":
                props = b"<d:resourcetype><d:collection/><c:addressbook/></d:resourcetype>"
                request.answer(207, multistatus([response(BOOK, props)]), [("Content-Type", "application/xml")])
            else:
                request.answer(207, self.listing_body(), [("Content-Type", "application/xml")])
        elif request.method == "REPORT" and b"addressbook-multiget" in request.body:
            request.answer(207, self.multiget_body(request.body), [("Content-Type", "application/xml")])
        elif request.method == "REPORT":
            request.answer(403, b"")
        elif request.method == "PUT" and name:
            self.serve_put(request, name)
        elif request.method == "DELETE" and name in self.cards:
            if request.headers.get("If-Match") not in (None, self.etags[name]):
                request.answer(412)
                return
            del self.cards[name], self.etags[name]
            request.answer(204)
        elif request.method == "PROPFIND" and name in self.cards:
            request.answer(207, multistatus([response(request.path, etag_prop(self.etags[name]))]))
        else:
            request.answer(404)

    def serve_put(self, request, name):
        exists = name in self.cards
        if (request.headers.get("If-None-Match") == "*" and exists) or \
                request.headers.get("If-Match") not in (None, self.etags.get(name)):
            request.answer(412)
            return
        self.put(name, request.body.decode())
        request.answer(201 if not exists else 204, b"", [("ETag", self.etags[name])])

    def listed(self):
        """(href, ETag) of each card, as the listing names them before `listing` changes them."""
        return [(BOOK + name, self.etags[name]) for name in sorted(self.cards)]

    def listing_body(self):
        props = b"<d:resourcetype><d:collection/><c:addressbook/></d:resourcetype>"
        responses = [response(BOOK, props)]
        for href, etag in self.listing(self.listed()):
            responses.append(response(href, etag_prop(etag) + b"<d:resourcetype/>"))
        return multistatus(responses)

    def card_response(self, href):
        name = urllib.parse.unquote(href)[len(BOOK):]
        if name not in self.cards:
            return (b"<d:response><d:href>" + href.encode() + b"</d:href>"
                    b"<d:status>HTTP/1.1 404 Not Found</d:status></d:response>")
        return response(href, etag_prop(self.etags[name]) + b"<c:address-data>" + escaped(self.cards[name]) +
                        b"</c:address-data>")

    def multiget_body(self, body):
        hrefs = re.findall(rb"<(?:\w+:)?href>([^<]*)</", body)
        return multistatus([self.card_response(href.decode()) for href in hrefs])

    # ---- What was asked ----

    def requests_to(self, origin):
        return [r for r in self.requests if r[0] == origin.rstrip("/")]
