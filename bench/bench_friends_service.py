#!/usr/bin/env python3
"""Load on the friends service over loopback HTTPS, with wrk as the load tool.

Starts the service program without rate limits on a fresh database, signs up people through
its own interface, then measures with wrk, for a fixed time each:
  - the account state (GET v1/state) of someone with friends, a request and recipes waiting;
  - recipe deliveries (POST v1/inbox), each a new one, spread over 100 friends' inboxes.
Prints requests per second, the 99th percentile and the answers that were not 2xx.

With --floods N it measures memory instead: N floods of --flood connections (from as many
loopback addresses as the per-address cap needs) that finish the TLS handshake and then send
nothing, each closed again before the next; prints the service's resident memory (RSS) after
each flood has ended.

  bench/bench_friends_service.py [--service build/server/kostkladde-friends]
                                 [--seconds 5] [--connections 32] [--threads 2]
  bench/bench_friends_service.py --floods 5 [--flood 2000]
  scripts/with-postgres bench/bench_friends_service.py --postgresql   (on PostgreSQL)
"""

import argparse
import http.client
import json
import os
import re
import resource
import secrets
import socket
import shutil
import ssl
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

RECIPE = {
    "format": "kostkladde-recipe",
    "version": 1,
    "recipe": {
        "name": "Linsensuppe",
        "tag": "Mittagessen",
        "time": 45,
        "servings": 4,
        "ingredients": [
            {"amount": 250, "kcal": 340, "name": "Rote Linsen", "unit": "g"},
            {"amount": 1000, "kcal": 5, "name": "Gemüsebrühe", "unit": "ml"},
            {"amount": 1, "kcal": 40, "name": "Zwiebel"},
        ],
        "steps": "Linsen waschen.\nZwiebel schneiden.\nAlles 20 Minuten kochen.",
    },
}

STATE_SCRIPT = """
wrk.method = "GET"
wrk.headers["Authorization"] = "Bearer " .. os.getenv("KK_BENCH_KEY")
"""

DELIVERY_SCRIPT = """
local recipients = {}
for line in io.lines(os.getenv("KK_BENCH_RECIPIENTS")) do
    recipients[#recipients + 1] = line
end
local recipe = os.getenv("KK_BENCH_RECIPE")
local prefix = os.getenv("KK_BENCH_PREFIX")
local headers = {
    ["Authorization"] = "Bearer " .. os.getenv("KK_BENCH_KEY"),
    ["Content-Type"] = "application/json",
}
local count = 0
request = function()
    count = count + 1
    local recipient = recipients[(count % #recipients) + 1]
    local body = '{"id":"' .. prefix .. '-' .. count .. '","recipient":"' .. recipient ..
                 '","recipe":' .. recipe .. '}'
    return wrk.format("POST", "/v1/inbox", headers, body)
end
"""


class Phone:
    """One person's keep-alive connection to the service."""

    def __init__(self, port, context):
        self.key = secrets.token_hex(32)
        self.connection = http.client.HTTPSConnection("127.0.0.1", port, context=context)

    def call(self, method, path, body=None):
        headers = {"Authorization": "Bearer " + self.key}
        data = None
        if body is not None:
            data = json.dumps(body).encode()
            headers["Content-Type"] = "application/json"
        self.connection.request(method, path, body=data, headers=headers)
        answer = self.connection.getresponse()
        text = answer.read()
        if answer.status // 100 != 2:
            sys.exit(f"{method} {path}: {answer.status} {text.decode()}")
        return json.loads(text) if text else None

    def sign_up(self, name):
        return self.call("POST", "/v1/profile", {"name": name})


def befriend(asker, owner):
    """`asker` sends a request to `owner` by code, `owner` accepts it."""
    code = owner.call("GET", "/v1/state")["me"]["code"]
    asker.call("POST", "/v1/requests", {"code": code})
    request = owner.call("GET", "/v1/state")["requests"][-1]["id"]
    owner.call("POST", f"/v1/requests/{request}/accept")


def start_service(arguments, directory):
    command = [arguments.service, "--listen", "127.0.0.1:0", "--directory", directory,
               "--threads", str(arguments.threads), "--no-rate-limits"]
    if arguments.postgresql:
        command += ["--database", os.environ["KK_TEST_POSTGRES"]]
    service = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    for line in service.stdout:
        found = re.search(r"Adresse für die App: https://127\.0\.0\.1:(\d+)", line)
        if found:
            return service, int(found.group(1))
    sys.exit("The service did not start.")


def run_wrk(arguments, port, script, environment, directory):
    path = os.path.join(directory, "load.lua")
    with open(path, "w") as file:
        file.write(script)
    command = ["wrk", "-t1", f"-c{arguments.connections}", f"-d{arguments.seconds}s",
               "--latency", "-s", path, f"https://127.0.0.1:{port}/v1/state"]
    result = subprocess.run(command, capture_output=True, text=True, check=True,
                            env={**os.environ, **environment},
                            timeout=arguments.seconds + 60)
    output = result.stdout
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", output).group(1))
    p99 = re.search(r"^\s+99%\s+([\d.]+)(us|ms|s)\s*$", output, re.MULTILINE)
    scale = {"us": 0.001, "ms": 1.0, "s": 1000.0}[p99.group(2)]
    total = int(re.search(r"(\d+) requests in", output).group(1))
    failed = re.search(r"Non-2xx or 3xx responses: (\d+)", output)
    errors = re.search(r"Socket errors: (.*)", output)
    return {
        "rate": rate,
        "p99": float(p99.group(1)) * scale,
        "requests": total,
        "failed": int(failed.group(1)) if failed else 0,
        "socket": errors.group(1) if errors else "",
    }


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        return int(re.search(r"VmRSS:\s+(\d+) kB", status.read()).group(1))


def flood(port, context, count, service):
    """`count` idle TLS connections, 50 per loopback address; closes them all again. The
    service's RSS in KiB while it holds them."""
    held = []
    holding = 0
    try:
        for number in range(count):
            raw = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            raw.bind((f"127.0.{1 + number // 50 // 250}.{2 + number // 50 % 250}", 0))
            raw.settimeout(10)
            raw.connect(("127.0.0.1", port))
            held.append(context.wrap_socket(raw, server_hostname="127.0.0.1"))
        time.sleep(0.5)
        holding = resident_kib(service.pid)
    finally:
        for connection in held:
            connection.close()
    return len(held), holding


def measure_floods(arguments):
    # This process holds every connection of a flood at once.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, arguments.flood + 256)), hard))
    directory = tempfile.mkdtemp(prefix="kk-bench-friends.")
    service, port = start_service(arguments, directory)
    rows = []
    try:
        context = ssl.create_default_context(
            cafile=os.path.join(directory, "friends-certificate.pem"))
        time.sleep(0.5)
        rows.append(("before", 0, 0, resident_kib(service.pid)))
        for round_ in range(arguments.floods):
            held, holding = flood(port, context, arguments.flood, service)
            time.sleep(3)  # the service sees the connections end and gives memory back
            rows.append((f"flood {round_ + 1}", held, holding, resident_kib(service.pid)))
    finally:
        service.terminate()
        service.wait(timeout=30)
        shutil.rmtree(directory, ignore_errors=True)
    print(f"Friends service, {arguments.threads} service threads, floods of "
          f"{arguments.flood} idle TLS connections")
    print(f"{'':<10}{'connections':>12}{'RSS MB while held':>19}{'RSS MB after':>14}")
    for name, held, holding, kib in rows:
        print(f"{name:<10}{held:>12}{holding / 1024:>19.1f}{kib / 1024:>14.1f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--service", default=os.path.join(ROOT, "build/server/kostkladde-friends"))
    parser.add_argument("--seconds", type=int, default=5)
    parser.add_argument("--connections", type=int, default=32)
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--postgresql", action="store_true",
                        help="use the database in KK_TEST_POSTGRES (see scripts/with-postgres)")
    parser.add_argument("--floods", type=int, default=0,
                        help="measure memory over this many floods instead of the load")
    parser.add_argument("--flood", type=int, default=2000,
                        help="connections in one flood")
    arguments = parser.parse_args()
    if arguments.floods:
        measure_floods(arguments)
        return
    if not shutil.which("wrk"):
        sys.exit("wrk is not installed (Debian package wrk).")

    directory = tempfile.mkdtemp(prefix="kk-bench-friends.")
    service, port = start_service(arguments, directory)
    try:
        context = ssl.create_default_context(
            cafile=os.path.join(directory, "friends-certificate.pem"))

        # Anna: the account whose state is read, with 5 friends, a request and 3 recipes.
        anna = Phone(port, context)
        anna.sign_up("Anna")
        friends = []
        for number in range(5):
            friend = Phone(port, context)
            friend.sign_up(f"Freund {number}")
            befriend(friend, anna)
            friends.append(friend)
        for number, friend in enumerate(friends[:3]):
            friend_id = next(f["id"] for f in friend.call("GET", "/v1/state")["friends"])
            friend.call("POST", "/v1/inbox",
                        {"id": f"setup-{number}", "recipient": friend_id, "recipe": RECIPE})
        asker = Phone(port, context)
        asker.sign_up("Noch kein Freund")
        asker.call("POST", "/v1/requests", {"code": anna.call("GET", "/v1/state")["me"]["code"]})

        # Ben: sends to 100 friends, 200 recipes fit into each inbox.
        ben = Phone(port, context)
        ben.sign_up("Ben")
        for number in range(100):
            friend = Phone(port, context)
            friend.sign_up(f"Empfänger {number}")
            befriend(friend, ben)
        recipients = [f["id"] for f in ben.call("GET", "/v1/state")["friends"]]
        recipients_file = os.path.join(directory, "recipients.txt")
        with open(recipients_file, "w") as file:
            file.write("\n".join(recipients) + "\n")

        database = "PostgreSQL" if arguments.postgresql else "SQLite"
        state = run_wrk(arguments, port, STATE_SCRIPT, {"KK_BENCH_KEY": anna.key}, directory)
        delivery = run_wrk(arguments, port, DELIVERY_SCRIPT, {
            "KK_BENCH_KEY": ben.key,
            "KK_BENCH_RECIPIENTS": recipients_file,
            "KK_BENCH_RECIPE": json.dumps(RECIPE, ensure_ascii=False, separators=(",", ":")),
            "KK_BENCH_PREFIX": secrets.token_hex(4),
        }, directory)
    finally:
        service.terminate()
        service.wait(timeout=30)
        shutil.rmtree(directory, ignore_errors=True)

    print(f"Friends service on {database}, TLS over loopback, {arguments.threads} service "
          f"threads, wrk 1 thread, {arguments.connections} connections, "
          f"{arguments.seconds} s each")
    print(f"{'request':<22}{'req/s':>10}{'p99 ms':>10}{'requests':>10}{'not 2xx':>9}")
    for name, figures in (("GET v1/state", state), ("POST v1/inbox", delivery)):
        print(f"{name:<22}{figures['rate']:>10.0f}{figures['p99']:>10.2f}"
              f"{figures['requests']:>10}{figures['failed']:>9}  {figures['socket']}")


if __name__ == "__main__":
    main()
