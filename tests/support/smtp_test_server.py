#!/usr/bin/python3
"""SMTP server of the tests (Debian's python3-aiosmtpd) on 127.0.0.1.

Each accepted message is stored in --store as NNNNNN.eml (the data as received, dot-stuffing undone) with
NNNNNN.env beside it: the lines "MAIL FROM:<...>", "MAIL OPTION: ..." (one each), "RCPT TO:<...>" (one each)
and "AUTH: <user>" when the session authenticated.
"""
import argparse
import asyncio
import os
import signal
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class StoreHandler:
    def __init__(self, store):
        self.store = store
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.store, "%06d" % self.count)
        lines = ["MAIL FROM:<%s>" % envelope.mail_from]
        lines += ["MAIL OPTION: %s" % o for o in envelope.mail_options]
        lines += ["RCPT TO:<%s>" % r for r in envelope.rcpt_tos]
        if session.authenticated:
            lines.append("AUTH: %s" % session.auth_data)
        with open(base + ".tmp", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".env", "w") as f:
            f.write("\n".join(lines) + "\n")
        os.rename(base + ".tmp", base + ".eml")
        return "250 2.0.0 Ok: queued as %06d" % self.count


def make_authenticator(users):
    def authenticate(server, session, envelope, mechanism, auth_data):
        if not isinstance(auth_data, LoginPassword):
            return AuthResult(success=False, handled=False)
        user = auth_data.login.decode("utf-8", "replace")
        password = auth_data.password.decode("utf-8", "replace")
        if users.get(user) == password:
            return AuthResult(success=True, auth_data=user)
        return AuthResult(success=False, handled=False)
    return authenticate


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--store", required=True)
    p.add_argument("--user", action="append", default=[], help="name:password")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--implicit-tls", action="store_true")
    p.add_argument("--starttls", action="store_true")
    p.add_argument("--auth-required", action="store_true")
    p.add_argument("--exclude-auth", action="append", default=[], help="a mechanism not to offer")
    p.add_argument("--size", type=int, default=33554432)
    args = p.parse_args()

    users = dict(u.split(":", 1) for u in args.user)
    context = None
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    handler = StoreHandler(args.store)

    def factory():
        return SMTP(handler,
                    hostname="quillmate-test",
                    data_size_limit=args.size,
                    tls_context=context if args.starttls else None,
                    authenticator=make_authenticator(users) if users else None,
                    auth_required=args.auth_required,
                    auth_exclude_mechanism=args.exclude_auth,
                    auth_require_tls=False)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        factory, host="127.0.0.1", port=args.port,
        ssl=context if args.implicit_tls else None))
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    main()
