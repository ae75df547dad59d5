#!/usr/bin/python3
"""A local FTP server for the upload tests, on 127.0.0.1.

Modes:
  serve   a real server (pyftpdlib) for one user; every command it receives is
          appended to the command log, one "VERB argument" per line, PASS
          arguments hidden.
  stall   greets and logs in like a server, then never answers the command
          named by --stall-on (nor anything after it).
  silent  accepts connections and never says a word.

The chosen port is printed as the first line on standard output.
"""
import argparse
import socket
import sys
import threading


def log_line(path, line):
    with open(path, "a", encoding="utf-8") as f:
        f.write(line + "\n")


def serve(args):
    import logging
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

    logging.basicConfig(level=logging.WARNING)

    class RecordingHandler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            shown = "***" if cmd == "PASS" else (arg or "")
            log_line(args.log, (cmd + " " + shown).rstrip())
            return super().pre_process_command(line, cmd, arg)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    RecordingHandler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", args.port), RecordingHandler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever()


def stall(args):
    listener = socket.create_server(("127.0.0.1", args.port), reuse_port=False)
    print(listener.getsockname()[1], flush=True)

    def talk(conn):
        f = conn.makefile("rwb", buffering=0)
        if args.mode == "stall":
            f.write(b"220 ready\r\n")
            replies = {b"USER": b"331 password please\r\n", b"PASS": b"230 logged in\r\n",
                       b"PWD": b'257 "/"\r\n', b"CWD": b"250 ok\r\n", b"TYPE": b"200 ok\r\n",
                       b"SYST": b"215 UNIX\r\n", b"QUIT": b"221 bye\r\n"}
            for raw in f:
                verb = raw.split(b" ")[0].strip().upper()
                log_line(args.log, raw.decode("latin-1").strip())
                if verb.decode() == args.stall_on.upper():
                    break
                reply = replies.get(verb)
                f.write(reply if reply else b"502 not here\r\n")
        threading.Event().wait()  # silent until the client gives up

    while True:
        conn, _ = listener.accept()
        threading.Thread(target=talk, args=(conn,), daemon=True).start()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--mode", choices=["serve", "stall", "silent"], default="serve")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--root", default=".")
    p.add_argument("--user", default="station")
    p.add_argument("--password", default="secret")
    p.add_argument("--log", default="/dev/null")
    p.add_argument("--stall-on", default="STOR")
    args = p.parse_args()
    if args.mode == "serve":
        serve(args)
    else:
        stall(args)


if __name__ == "__main__":
    sys.exit(main())
