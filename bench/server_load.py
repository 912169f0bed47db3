#!/usr/bin/env python3
"""Load benchmark for kettlewise-server.

Starts its own server (--port 0, a fresh temporary database, --demo), drives it over HTTP with
the standard library only, prints a plain-text report and stops the server again.

  python3 bench/server_load.py                      # full run, a few minutes
  python3 bench/server_load.py --quick              # about a minute
  python3 bench/server_load.py --server /tmp/old/kettlewise-server --only throughput,library
"""

import argparse
import http.client
import json
import math
import os
import platform
import random
import re
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
from datetime import datetime, timedelta, timezone

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PASSWORD = "kettlewise"
ADA = "ada@kettlewise.test"
MILO = "milo@kettlewise.test"
SECTIONS = ["throughput", "keepalive", "isolation", "slowconn", "library"]
# A word no demo recipe uses, put into about one title in ten so a search has a known hit rate.
SEARCH_WORD = "saffron"
SORTS = ["title", "cooked", "rating", "created", "time"]


def log(msg):
    print(f"  .. {msg}", file=sys.stderr, flush=True)


def pct(values, p):
    """Nearest-rank percentile; None for no values."""
    if not values:
        return None
    s = sorted(values)
    k = max(0, min(len(s) - 1, math.ceil(p / 100.0 * len(s)) - 1))
    return s[k]


def ms(v):
    return "-" if v is None else f"{v:.1f}" if v < 100 else f"{v:.0f}"


def ratio(a, b):
    if a is None or b is None or b <= 0:
        return "-"
    return f"{a / b:.2f}x"


def loadavg():
    try:
        with open("/proc/loadavg") as f:
            return " ".join(f.read().split()[:3])
    except OSError:
        return "?"


# ---------------------------------------------------------------------------------------------
# The server process


class Server:
    def __init__(self, binary):
        self.binary = binary
        self.tmp = tempfile.TemporaryDirectory(prefix="kw-load-")
        self.db_path = os.path.join(self.tmp.name, "kettlewise.sqlite")
        self.port = None
        self.lines = []
        self.proc = None

    def start(self):
        self.proc = subprocess.Popen(
            [self.binary, "--port", "0", "--db", self.db_path, "--demo"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, text=True)
        ready = threading.Event()

        # The demo lines may come before or after the listening line; read them all so the pipe never fills.
        def reader():
            for line in self.proc.stdout:
                self.lines.append(line.rstrip("\n"))
                m = re.search(r"listening on http://127\.0\.0\.1:(\d+)", line)
                if m:
                    self.port = int(m.group(1))
                    ready.set()
            ready.set()

        threading.Thread(target=reader, daemon=True).start()
        if not ready.wait(30) or self.port is None:
            self.stop()
            raise SystemExit(f"server {self.binary} did not report a port; stdout: {self.lines}")

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def stop(self):
        if self.proc is None:
            return None
        if self.proc.poll() is None:
            t = time.perf_counter()
            self.proc.terminate()
            try:
                self.proc.wait(15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
                return "did not stop within 15 s of SIGTERM; killed"
            took = time.perf_counter() - t
            self.tmp.cleanup()
            return f"stopped {took:.1f} s after SIGTERM"
        code = self.proc.returncode
        self.tmp.cleanup()
        return f"had already exited with code {code}"


# ---------------------------------------------------------------------------------------------
# HTTP client


class Conn(http.client.HTTPConnection):
    def __init__(self, *a, **kw):
        super().__init__(*a, **kw)
        self.opened = 0

    def connect(self):
        super().connect()
        self.opened += 1
        # As the desktop client does, so any wait measured is the server's.
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)


class Api:
    """One client: one kept-alive connection, reused for every call."""

    def __init__(self, port, token=None, timeout=60.0):
        self.port = port
        self.token = token
        self.timeout = timeout
        self.conn = Conn("127.0.0.1", port, timeout=timeout)
        self.retries = 0

    @property
    def opened(self):
        return self.conn.opened

    def close(self):
        self.conn.close()

    def login(self, email=ADA, password=PASSWORD):
        status, body, _ = self.call("POST", "auth/login", body={"email": email, "password": password, "device": "load-bench"})
        if status != 200:
            raise SystemExit(f"sign-in as {email} failed: {status} {body[:300]!r}")
        data = json.loads(body)
        self.token = data["token"]
        return data["user"]

    def call(self, method, route, query="", body=None, raw=None):
        """(status, body bytes, ms). status 0 means no answer; body then names the failure."""
        path = f"/api/index.php?r={route}" + (f"&{query}" if query else "")
        headers = {}
        payload = raw
        if body is not None:
            payload = json.dumps(body).encode()
        if payload is not None:
            headers["Content-Type"] = "application/json"
        if self.token:
            headers["Authorization"] = f"Bearer {self.token}"
        t0 = time.perf_counter()
        for attempt in (0, 1):
            reused = self.conn.sock is not None
            try:
                self.conn.request(method, path, body=payload, headers=headers)
                resp = self.conn.getresponse()
                data = resp.read()
                if resp.will_close:
                    self.conn.close()
                return resp.status, data, (time.perf_counter() - t0) * 1000
            except (http.client.RemoteDisconnected, ConnectionResetError, BrokenPipeError) as e:
                self.conn.close()
                # A kept-alive connection the server closed while idle: send once more on a new one.
                if reused and attempt == 0:
                    self.retries += 1
                    continue
                return 0, f"{type(e).__name__}: {e}".encode(), (time.perf_counter() - t0) * 1000
            except (socket.timeout, TimeoutError):
                self.conn.close()
                return 0, b"timeout", (time.perf_counter() - t0) * 1000
            except OSError as e:
                self.conn.close()
                return 0, f"{type(e).__name__}: {e}".encode(), (time.perf_counter() - t0) * 1000
        return 0, b"unreachable", 0.0


class Errors:
    """Every answer outside 2xx and every failed call, kept with the request that got it."""

    def __init__(self):
        self.lock = threading.Lock()
        self.count = 0
        self.kinds = {}
        self.samples = []

    def add(self, method, route, query, status, body):
        key = f"{status} {method} r={route.split('/')[0]}{'/ID' if '/' in route else ''}"
        with self.lock:
            self.count += 1
            self.kinds[key] = self.kinds.get(key, 0) + 1
            if len(self.samples) < 5:
                q = f"&{query}" if query else ""
                self.samples.append(f"{method} r={route}{q} -> {status} {body[:160].decode('utf-8', 'replace')}")

    def lines(self, indent="    "):
        if not self.count:
            return [f"{indent}errors: 0"]
        out = [f"{indent}errors: {self.count}  (" + ", ".join(f"{k}: {v}" for k, v in sorted(self.kinds.items())) + ")"]
        out += [f"{indent}  e.g. {s}" for s in self.samples]
        return out


def checked(api, errors, method, route, query="", body=None, raw=None):
    status, data, took = api.call(method, route, query, body, raw)
    if not 200 <= status < 300:
        errors.add(method, route, query, status, data)
    return status, data, took


def sign_in_many(port, n, emails=(ADA, MILO)):
    clients = []
    for i in range(n):
        api = Api(port)
        api.login(emails[i % len(emails)])
        # An idle kept-alive connection holds one of the server's few workers until its keep-alive
        # timeout; left open, the later sign-ins would queue behind them.
        api.close()
        clients.append(api)
    return clients


# ---------------------------------------------------------------------------------------------
# Recipes the benchmark writes

ADJ = ["Smoky", "Quick", "Rustic", "Golden", "Herby", "Spicy", "Creamy", "Crispy", "Lemony", "Slow"]
MAIN = ["Chicken", "Lentil", "Mushroom", "Salmon", "Tofu", "Pork", "Bean", "Squash", "Barley", "Prawn"]
DISH = ["Stew", "Traybake", "Salad", "Soup", "Pie", "Curry", "Risotto", "Tacos", "Bowl", "Gratin"]
ITEMS = ["flour", "butter", "onion", "garlic", "carrot", "stock", "rice", "cream", "lemon", "parsley"]


def recipe_body(n, tag, with_word):
    """A unique recipe: the title and the lines both carry n, so no save is taken as a duplicate."""
    rng = random.Random(n)
    title = f"{rng.choice(ADJ)} {rng.choice(MAIN)} {rng.choice(DISH)} {tag}-{n}"
    if with_word:
        title = f"{SEARCH_WORD.capitalize()} {title}"
    lines = [f"{rng.randint(1, 9)} {u} {rng.choice(ITEMS)} ({tag} {n}.{i})"
             for i, u in enumerate(["cups", "tbsp", "tsp", "g", "cloves", "pinch"])]
    steps = [f"Step {i} for {tag} {n}: stir and taste." for i in range(1, 5)]
    return {"recipe": {"title": title, "ingredients": lines, "steps": steps, "total_min": rng.randint(10, 120)},
            "tags": ["bench", rng.choice(["weeknight", "batch", "guests", "baking"])]}


# ---------------------------------------------------------------------------------------------
# 1. Throughput under a library mix


def mix_client(api, seed, ids, stop_at, errors, out, tag):
    rng = random.Random(seed)
    rec = []
    n = 0
    while time.perf_counter() < stop_at:
        r = rng.random()
        if r < 0.45:
            kind, m, route, q, body = "list", "GET", "recipes", "page=1&per_page=100&sort=updated", None
        elif r < 0.55:
            kind, m, route, q, body = "search", "GET", "recipes", f"page=1&per_page=100&q={rng.choice(ITEMS + [SEARCH_WORD])}", None
        elif r < 0.65:
            kind, m, route, q, body = "sorted", "GET", "recipes", f"page=1&per_page=100&sort={rng.choice(SORTS)}", None
        elif r < 0.90:
            kind, m, route, q, body = "get", "GET", f"recipes/{rng.choice(ids)}", "", None
        elif r < 0.95:
            n += 1
            kind, m, route, q, body = "save", "POST", "recipes", "", recipe_body(n, f"{tag}{seed}", rng.random() < 0.1)
        else:
            kind, m, route, q, body = "patch", "PATCH", f"recipes/{rng.choice(ids)}", "", {"notes": f"load note {seed}-{n}-{rng.random()}"}
        status, _, took = checked(api, errors, m, route, q, body)
        rec.append((kind, took, time.perf_counter()))
    # Hang up at once: an idle connection would hold a worker that the clients still running wait for.
    api.close()
    out.extend(rec)


def run_mix(port, clients, ids, seconds, tag):
    errors = Errors()
    out = []
    start_evt = threading.Event()
    opened_before = sum(c.opened for c in clients)
    threads = []
    holder = {}  # the stop time, set just before the threads are released

    def body(i, api):
        start_evt.wait()
        mix_client(api, i + 1, ids, holder["stop"], errors, out, tag)

    for i, api in enumerate(clients):
        t = threading.Thread(target=body, args=(i, api))
        t.start()
        threads.append(t)
    time.sleep(0.2)
    t0 = time.perf_counter()
    holder["stop"] = t0 + seconds
    start_evt.set()
    for t in threads:
        t.join()
    elapsed = max((e for _, _, e in out), default=t0 + seconds) - t0
    return {
        "n": len(out),
        "elapsed": elapsed,
        "rps": len(out) / elapsed if elapsed > 0 else 0,
        "all": [t for _, t, _ in out],
        "kinds": {k: [t for kk, t, _ in out if kk == k] for k in ("list", "search", "sorted", "get", "save", "patch")},
        "errors": errors,
        "opened": sum(c.opened for c in clients) - opened_before,
        "retries": sum(c.retries for c in clients),
    }


def section_throughput(srv, args, rep):
    levels = [8, 32]
    log(f"throughput: signing in {max(levels)} clients")
    clients = sign_in_many(srv.port, max(levels))
    status, data, _ = clients[0].call("GET", "recipes", "page=1&per_page=100&sort=updated")
    ids = [r["id"] for r in json.loads(data)["items"]] if status == 200 else [1]
    results = {}
    for level in levels:
        log(f"throughput: {level} clients for {args.seconds} s (load {loadavg()})")
        results[level] = run_mix(srv.port, clients[:level], ids, args.seconds, f"t{level}-")
    for c in clients:
        c.close()

    rep.head("1. Throughput: library mix on kept-alive connections")
    rep.line(f"mix per client: 45% list (page 1, 100 per page), 10% search q=, 10% other sort, 25% GET recipes/ID,")
    rep.line(f"5% POST recipes (new), 5% PATCH recipes/ID (notes); {args.seconds} s per level, sign-ins before the clock")
    rep.line("")
    rep.line(f"{'clients':>7} {'requests':>9} {'req/s':>8} {'p50 ms':>8} {'p99 ms':>8} {'max ms':>8} {'errors':>7} {'conns':>6}")
    for level, r in results.items():
        rep.line(f"{level:>7} {r['n']:>9} {r['rps']:>8.1f} {ms(pct(r['all'], 50)):>8} {ms(pct(r['all'], 99)):>8} "
                 f"{ms(max(r['all'], default=None)):>8} {r['errors'].count:>7} {r['opened']:>6}")
    rep.line("")
    rep.line(f"{'p50/p99 ms by kind':<20}" + "".join(f"{k:>16}" for k in ("list", "search", "sorted", "get", "save", "patch")))
    for level, r in results.items():
        cells = "".join(f"{ms(pct(v, 50)) + '/' + ms(pct(v, 99)):>16}" for v in r["kinds"].values())
        rep.line(f"{str(level) + ' clients':<20}{cells}")
    a, b = results[8], results[32]
    rep.line("")
    rep.line(f"32 vs 8 clients: req/s {ratio(b['rps'], a['rps'])}, p50 {ratio(pct(b['all'], 50), pct(a['all'], 50))}, "
             f"p99 {ratio(pct(b['all'], 99), pct(a['all'], 99))}")
    rep.line("conns = TCP connections opened during the run (the server ends a kept-alive connection after a few calls);"
             f" stale-connection resends: {a['retries'] + b['retries']}")
    for level, r in results.items():
        rep.line(f"{level} clients:")
        rep.lines(r["errors"].lines())


# ---------------------------------------------------------------------------------------------
# 2. Kept-alive against fresh connections


def section_keepalive(srv, args, rep):
    n = 60 if args.quick else 200
    api = Api(srv.port)
    api.login()
    errors = Errors()
    checked(api, errors, "GET", "me")  # the first call pays for the connect
    opened = api.opened
    kept = [checked(api, errors, "GET", "me")[2] for _ in range(n)]
    kept_conns = api.opened - opened
    kept_list = [checked(api, errors, "GET", "recipes", "page=1&per_page=5")[2] for _ in range(n)]
    api.close()
    fresh, fresh_list = [], []
    for route, query, into in (("me", "", fresh), ("recipes", "page=1&per_page=5", fresh_list)):
        for _ in range(n):
            one = Api(srv.port, api.token)
            t0 = time.perf_counter()
            status, data, _ = one.call("GET", route, query)
            into.append((time.perf_counter() - t0) * 1000)
            if not 200 <= status < 300:
                errors.add("GET", route, query, status, data)
            one.close()

    rep.head("2. Kept-alive against a fresh connection per request")
    rep.line(f"{n} sequential calls each; the fresh figure includes connect and close")
    rep.line(f"{'call':<28} {'kept p50':>9} {'fresh p50':>10} {'fresh/kept':>11} {'kept p99':>9} {'fresh p99':>10}")
    for name, k, f in (("GET me", kept, fresh), ("GET recipes per_page=5", kept_list, fresh_list)):
        rep.line(f"{name:<28} {ms(pct(k, 50)):>9} {ms(pct(f, 50)):>10} {ratio(pct(f, 50), pct(k, 50)):>11} "
                 f"{ms(pct(k, 99)):>9} {ms(pct(f, 99)):>10}")
    rep.line(f"the kept-alive client needed {kept_conns} new connections for {n} GET me calls "
             f"(server closes after its keep-alive maximum)")
    rep.lines(errors.lines("  "))


# ---------------------------------------------------------------------------------------------
# 3. One slow request's effect on small reads


def big_body(target_bytes=500_000):
    head, tail = b'{"entries":[],"pad":[', b"]}"
    count = (target_bytes - len(head) - len(tail)) // 3 + 1
    return head + b",".join([b"{}"] * count) + tail


def section_isolation(srv, args, rep):
    seconds = args.seconds
    readers_n = 4
    log("isolation: signing in readers")
    readers = sign_in_many(srv.port, readers_n)
    # A wide body on a route that must parse all of it and then writes nothing. Not a failed
    # sign-in: a server that slows repeated failures would lock this address out of the later sections.
    big = big_body()
    big_token = sign_in_many(srv.port, 1)[0].token
    signers_n = 4

    def phase(name, background):
        errors = Errors()
        stop = threading.Event()
        lat = []
        lock = threading.Lock()
        bg_stats = {"n": 0, "lat": [], "status": {}}

        def reader(api):
            mine = []
            while not stop.is_set():
                mine.append(checked(api, errors, "GET", "me")[2])
            api.close()
            with lock:
                lat.extend(mine)

        def bg_big():
            api = Api(srv.port, big_token)
            while not stop.is_set():
                status, _, took = api.call("POST", "log", raw=big)
                with lock:
                    bg_stats["lat"].append(took)
                    bg_stats["status"][status] = bg_stats["status"].get(status, 0) + 1
            api.close()

        def bg_signin():
            api = Api(srv.port)
            while not stop.is_set():
                status, _, took = api.call("POST", "auth/login",
                                           body={"email": MILO, "password": PASSWORD, "device": "load-bench"})
                with lock:
                    bg_stats["lat"].append(took)
                    bg_stats["status"][status] = bg_stats["status"].get(status, 0) + 1
            api.close()

        bg = []
        if background == "big":
            bg = [threading.Thread(target=bg_big)]
        elif background == "signin":
            bg = [threading.Thread(target=bg_signin) for _ in range(signers_n)]
        for t in bg:
            t.start()
        if bg:
            time.sleep(0.3)  # let the background work get going first
        rs = [threading.Thread(target=reader, args=(api,)) for api in readers]
        log(f"isolation: {name} for {seconds} s (load {loadavg()})")
        for t in rs:
            t.start()
        time.sleep(seconds)
        stop.set()
        for t in rs + bg:
            t.join()
        return {"name": name, "lat": lat, "errors": errors, "bg": bg_stats}

    results = [phase("quiet", None), phase("big body", "big"), phase("sign-in burst", "signin")]
    for r in readers:
        r.close()

    quiet99 = pct(results[0]["lat"], 99)
    rep.head("3. One slow request's effect on small reads")
    rep.line(f"{readers_n} clients sending GET me back to back for {seconds} s while:")
    rep.line(f"  quiet:         nothing else runs")
    rep.line(f"  big body:      1 thread repeatedly POSTs r=log with a {len(big) // 1000} KB body "
             f"{{\"entries\":[],\"pad\":[{{}},{{}},...]}} (stores nothing)")
    rep.line(f"  sign-in burst: {signers_n} threads signing in back to back (password hashing)")
    rep.line("")
    rep.line(f"{'phase':<15} {'reads':>7} {'p50 ms':>8} {'p99 ms':>8} {'max ms':>8} {'p99 vs quiet':>13} {'errors':>7}   background")
    for r in results:
        bg = r["bg"]
        bgtxt = "-"
        if bg["lat"]:
            st = ", ".join(f"{k}: {v}" for k, v in sorted(bg["status"].items()))
            bgtxt = f"{len(bg['lat'])} calls, p50 {ms(pct(bg['lat'], 50))} ms, max {ms(max(bg['lat']))} ms (status {st})"
        rep.line(f"{r['name']:<15} {len(r['lat']):>7} {ms(pct(r['lat'], 50)):>8} {ms(pct(r['lat'], 99)):>8} "
                 f"{ms(max(r['lat'], default=None)):>8} {ratio(pct(r['lat'], 99), quiet99):>13} {r['errors'].count:>7}   {bgtxt}")
    for r in results:
        if r["errors"].count:
            rep.line(f"{r['name']}:")
            rep.lines(r["errors"].lines())


# ---------------------------------------------------------------------------------------------
# 4. Slow connections


TRICKLE = b"GET /api/index.php?r=me HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + b"a" * 200 + b"\r\n\r\n"


def timed_fresh_requests(port, token, count, timeout):
    """count GET me calls, each on a fresh connection; stops after two timeouts in a row."""
    lat, timeouts, failures, skipped, streak = [], 0, [], 0, 0
    for i in range(count):
        # Two timeouts in a row means the server is not answering at all; the rest would only wait too.
        if streak >= 2:
            skipped = count - i
            break
        api = Api(port, token, timeout=timeout)
        status, data, took = api.call("GET", "me")
        api.close()
        if status == 0 and data == b"timeout":
            timeouts += 1
            streak += 1
        elif 200 <= status < 300:
            lat.append(took)
            streak = 0
        else:
            failures.append(f"GET r=me -> {status} {data[:120]!r}")
            streak = 0
    return lat, timeouts, skipped, failures


def section_slowconn(srv, args, rep):
    token_api = Api(srv.port)
    token_api.login()
    token = token_api.token
    token_api.close()
    req_timeout = 8.0
    cases = [("trickle", 8)] + ([] if args.quick else [("trickle", 16)]) + [("idle", 8)]
    rows = []
    for kind, n in cases:
        socks, idle, stop, tt = [], [], threading.Event(), None
        if kind == "trickle":
            for _ in range(n):
                s = socket.create_connection(("127.0.0.1", srv.port))
                s.sendall(TRICKLE[:1])
                socks.append(s)

            def trickle():
                pos = 1
                while not stop.wait(2.0) and pos < len(TRICKLE) - 4:
                    for s in socks:
                        try:
                            s.sendall(TRICKLE[pos:pos + 1])
                        except OSError:
                            pass
                    pos += 1

            tt = threading.Thread(target=trickle)
            tt.start()
        else:
            # Clients that made one call and keep the connection open, as an idle desktop app does.
            for _ in range(n):
                api = Api(srv.port, token)
                api.call("GET", "me")
                idle.append(api)
        time.sleep(1.0)
        log(f"slow connections: {n} {kind}, timing 20 requests (load {loadavg()})")
        lat, timeouts, skipped, failures = timed_fresh_requests(srv.port, token, 20, req_timeout)
        stop.set()
        if tt:
            tt.join()
        for s in socks:
            s.close()
        for api in idle:
            api.close()
        # How long until the server answers again once the slow connections are gone.
        t0 = time.perf_counter()
        api = Api(srv.port, token, timeout=30)
        rstatus, _, _ = api.call("GET", "me")
        api.close()
        recover = (time.perf_counter() - t0) * 1000
        rows.append((kind, n, lat, timeouts, skipped, failures, rstatus, recover))
        time.sleep(0.5)

    rep.head("4. Slow connections")
    rep.line("trickle: N connections each send one header byte every 2 s")
    rep.line("idle:    N kept-alive connections that made one call and then stay open, sending nothing")
    rep.line(f"meanwhile 20 GET me, each on a fresh connection, {req_timeout:.0f} s timeout "
             f"(after 2 timeouts in a row the rest are not sent)")
    rep.line("")
    rep.line(f"{'connections':<12} {'answered':>9} {'p50 ms':>8} {'max ms':>8} {'timeouts':>9} {'not sent':>9} {'after close':>15}")
    for kind, n, lat, timeouts, skipped, failures, rstatus, recover in rows:
        mx = ms(max(lat)) if lat else "-"
        if timeouts:
            mx = f">{req_timeout * 1000:.0f}"
        rec = f"{rstatus} in {ms(recover)} ms"
        rep.line(f"{str(n) + ' ' + kind:<12} {len(lat):>9} {ms(pct(lat, 50)):>8} {mx:>8} {timeouts:>9} {skipped:>9} {rec:>15}")
        for f in failures[:3]:
            rep.line(f"    {f}")
    rep.line("'after close' = one GET me sent right after the slow connections were closed")


# ---------------------------------------------------------------------------------------------
# 5. Library list latency by size


def populate(port, token, first_n, count, threads, errors):
    """Saves count recipes numbered from first_n on `threads` kept-alive clients; returns their ids."""
    ids = []
    lock = threading.Lock()
    numbers = list(range(first_n, first_n + count))
    chunks = [numbers[i::threads] for i in range(threads)]

    def worker(chunk):
        api = Api(port, token)
        mine = []
        for n in chunk:
            status, data, _ = checked(api, errors, "POST", "recipes", body=recipe_body(n, "lib", n % 10 == 3))
            if status == 200:
                d = json.loads(data)
                if not d.get("duplicate"):
                    mine.append(d["recipe"]["id"])
        api.close()
        with lock:
            ids.extend(mine)

    ts = [threading.Thread(target=worker, args=(c,)) for c in chunks if c]
    for t in ts:
        t.start()
    for t in ts:
        t.join()
    return ids


def add_cook_log(db_path, recipe_ids, user_ids, rows, rng):
    """Cook-log rows straight into the server's database: no API call writes this table."""
    now = datetime.now(timezone.utc)
    data = []
    for _ in range(rows):
        rid = rng.choice(recipe_ids)
        days = rng.randint(0, 400)
        cooked = (now - timedelta(days=days)).strftime("%Y-%m-%d")
        created = (now - timedelta(days=days)).strftime("%Y-%m-%d %H:%M:%S.000")
        rating = rng.randint(1, 5) if rng.random() < 0.85 else None
        data.append((rid, rng.choice(user_ids), cooked, rating, created))
    con = sqlite3.connect(db_path, timeout=30)
    try:
        with con:
            con.executemany("INSERT INTO cook_log (recipe_id, user_id, cooked_at, rating, created_at) VALUES (?, ?, ?, ?, ?)", data)
    finally:
        con.close()


def time_query(api, query, reps, budget, errors):
    lat = []
    t_end = time.perf_counter() + budget
    total = None
    for i in range(reps):
        if i >= 3 and time.perf_counter() > t_end:
            break
        status, data, took = checked(api, errors, "GET", "recipes", query)
        lat.append(took)
        if status == 200 and total is None:
            total = json.loads(data).get("total")
    return lat, total


def section_library(args, rep):
    srv = Server(args.server)
    srv.start()
    try:
        return _library(srv, args, rep)
    finally:
        note = srv.stop()
        rep.line(f"(library server {note})")


def _library(srv, args, rep):
    ada = Api(srv.port)
    ada_user = ada.login(ADA)
    milo = Api(srv.port)
    milo_user = milo.login(MILO)
    milo.close()
    users = [ada_user["id"], milo_user["id"]]
    errors = Errors()
    status, data, _ = checked(ada, errors, "GET", "recipes", "page=1&per_page=1")
    existing = json.loads(data)["total"] if status == 200 else 0
    rng = random.Random(7)
    reps = args.reps
    budget = 8.0 if args.quick else 25.0
    queries = [("default", "page=1&per_page=100"),
               ("sort=cooked", "page=1&per_page=100&sort=cooked"),
               (f"q={SEARCH_WORD}", f"page=1&per_page=100&q={SEARCH_WORD}")]
    have = existing
    next_n = 1
    rows = []
    log_rows = 0
    for size in sorted(args.sizes):
        add = max(0, size - have)
        t0 = time.perf_counter()
        log(f"library: adding {add} recipes to reach {size} (load {loadavg()})")
        new_ids = populate(srv.port, ada.token, next_n, add, 4, errors)
        pop_s = time.perf_counter() - t0
        next_n += add
        have += len(new_ids)
        if new_ids:
            # About one cook-log row per recipe in the library, spread over the recipes just added.
            want = max(0, size - log_rows)
            add_cook_log(srv.db_path, new_ids, users, want, rng)
            log_rows += want
        log(f"library: timing lists at {have} recipes")
        timings = [time_query(ada, q, reps, budget, errors) for _, q in queries]
        rows.append({"size": size, "have": have, "added": add, "pop_s": pop_s, "timings": timings,
                     "log_rows": log_rows})
        if not srv.alive():
            break
    status, data, _ = checked(ada, errors, "GET", "recipes", "page=1&per_page=3&sort=cooked")
    top = json.loads(data)["items"][0] if status == 200 and json.loads(data)["items"] else {}
    ada.close()

    rep.head("5. Library list latency by size")
    rep.line(f"recipes saved through the API on 4 kept-alive clients ({SEARCH_WORD!r} in ~10% of titles);")
    rep.line(f"cook-log rows (ratings 1-5, some unrated) written straight into the database, about one per recipe;")
    rep.line(f"p50 of up to {reps} sequential calls each on one kept-alive client, page 1 of 100"
             f" (fewer calls when one query passes {budget:.0f} s)")
    rep.line(f"{existing} demo recipes come with the demo household and count towards each size")
    rep.line("")
    hdr = f"{'recipes':>8} {'log rows':>9} {'saved/s':>8}"
    for name, _ in queries:
        hdr += f" {name + ' p50':>17}"
    hdr += f" {'hits':>6}"
    rep.line(hdr)
    for r in rows:
        line = f"{r['have']:>8} {r['log_rows']:>9} {(r['added'] / r['pop_s'] if r['pop_s'] > 0 and r['added'] else 0):>8.1f}"
        for lat, _ in r["timings"]:
            line += f" {ms(pct(lat, 50)) + ' ms (' + str(len(lat)) + ')':>17}"
        line += f" {str(r['timings'][2][1]):>6}"
        rep.line(line)
    if len(rows) >= 2:
        a, b = rows[0], rows[-1]
        line = f"{str(b['size']) + '/' + str(a['size']):>8} {'':>9} {'':>8}"
        for (la, _), (lb, _) in zip(a["timings"], b["timings"]):
            line += f" {ratio(pct(lb, 50), pct(la, 50)):>17}"
        rep.line(line)
    rep.line("(n) = calls timed; hits = total of the search answer (a page shows at most 100 of them)")
    if top:
        rep.line(f"check: most-cooked recipe answers cooked_count {top.get('cooked_count')}, rating {top.get('rating')}, "
                 f"last_cooked {top.get('last_cooked')}")
    rep.lines(errors.lines("  "))


# ---------------------------------------------------------------------------------------------


class Report:
    def __init__(self):
        self.out = []

    def line(self, s):
        print(s, flush=True)
        self.out.append(s)

    def lines(self, ls):
        for s in ls:
            self.line(s)

    def head(self, title):
        self.line("")
        self.line(title)
        self.line("-" * len(title))


def parse_args():
    p = argparse.ArgumentParser(description="Load benchmark for kettlewise-server (starts its own server).")
    p.add_argument("--server", default=os.path.join(REPO, "build", "bin", "kettlewise-server"),
                   help="server binary (default: build/bin/kettlewise-server under the repo root)")
    p.add_argument("--seconds", type=float, default=None, help="duration of each timed load phase (default 5, quick 2)")
    p.add_argument("--sizes", default=None, help="library sizes, comma-separated (default 100,1000,5000; quick 100,1000)")
    p.add_argument("--reps", type=int, default=None, help="calls per library query (default 30, quick 10)")
    p.add_argument("--only", default=None, help="sections to run: " + ",".join(SECTIONS) + " (or 1-5)")
    p.add_argument("--quick", action="store_true", help="shorter phases and smaller libraries (about a minute)")
    a = p.parse_args()
    a.seconds = a.seconds if a.seconds is not None else (2.0 if a.quick else 5.0)
    a.sizes = [int(s) for s in (a.sizes or ("100,1000" if a.quick else "100,1000,5000")).split(",") if s.strip()]
    a.reps = a.reps if a.reps is not None else (10 if a.quick else 30)
    chosen = SECTIONS
    if a.only:
        chosen = []
        for part in a.only.split(","):
            part = part.strip()
            if part.isdigit() and 1 <= int(part) <= len(SECTIONS):
                part = SECTIONS[int(part) - 1]
            if part not in SECTIONS:
                p.error(f"unknown section {part!r}; choose from {', '.join(SECTIONS)}")
            chosen.append(part)
    a.sections = [s for s in SECTIONS if s in chosen]
    a.server = os.path.abspath(a.server)
    if not os.access(a.server, os.X_OK):
        p.error(f"no server binary at {a.server}")
    return a


def main():
    args = parse_args()
    rep = Report()
    started = time.perf_counter()
    rep.line("kettlewise-server load benchmark")
    rep.line(f"server:  {args.server}")
    rep.line(f"when:    {datetime.now().strftime('%Y-%m-%d %H:%M')}   host: {platform.node()}, {os.cpu_count()} CPUs, "
             f"Python {platform.python_version()}")
    rep.line(f"options: seconds={args.seconds:g} sizes={','.join(map(str, args.sizes))} reps={args.reps} "
             f"sections={','.join(args.sections)}{' quick' if args.quick else ''}")
    rep.line(f"load average at start: {loadavg()} (client and server share this machine)")

    shared = [s for s in args.sections if s != "library"]
    if shared:
        srv = Server(args.server)
        srv.start()
        try:
            funcs = {"throughput": section_throughput, "keepalive": section_keepalive,
                     "isolation": section_isolation, "slowconn": section_slowconn}
            for name in shared:
                if not srv.alive():
                    rep.line(f"\nserver exited (code {srv.proc.returncode}) before section {name}")
                    break
                funcs[name](srv, args, rep)
        finally:
            note = srv.stop()
            rep.line(f"\n(server {note})")
    if "library" in args.sections:
        section_library(args, rep)
    rep.line("")
    rep.line(f"load average at end: {loadavg()}; run took {time.perf_counter() - started:.0f} s")


if __name__ == "__main__":
    main()
