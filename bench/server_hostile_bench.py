#!/usr/bin/env python3
"""The server under two attacks, measured on loopback (bounded in count and time):

  stall   keep-alive round trip of an honest client while ATTACKERS clients send
          64 KiB KeepAlive frames of 12,000 distinct keys as fast as they are taken
  memory  the server's resident memory with HOLDERS connections each holding an
          unfinished 64 KiB frame, and again after they close

Usage: bench/server_hostile_bench.py [--server build/bin/hanvel-server] [--seconds 10]
                                     [--attackers 4] [--holders 5000]
"""
import argparse, json, os, socket, struct, subprocess, sys, tempfile, threading, time


def frame(kind, body):
    p = bytes([kind]) + body
    return struct.pack('>I', len(p)) + p


def keepalive(query):
    if not query:
        return frame(50, struct.pack('>H', 0))
    return frame(50, struct.pack('>H', 1) + b'\x01q\x01\x01')


def many_keys(count):
    out = struct.pack('>H', count)
    n = 0
    for length in (1, 2, 3):
        for i in range(94 ** length):
            if n == count:
                break
            key = ''.join(chr(33 + (i // 94 ** j) % 94) for j in range(length)).encode()
            if key == b'q':
                continue
            out += bytes([len(key)]) + key + b'\x01\x00'
            n += 1
    return frame(50, out)


def rss_kb(pid):
    with open(f'/proc/{pid}/status') as f:
        for line in f:
            if line.startswith('VmRSS:'):
                return int(line.split()[1])
    return -1


def start_server(binary, tmp):
    cfg = os.path.join(tmp, 'config.json')
    with open(cfg, 'w') as f:
        json.dump({'account': {'hashOpsLimit': 1, 'hashMemLimit': 8192},
                   'limits': {'maxConnections': 20000, 'maxRequestsPerSecond': 100000,
                              'loginTimeoutSeconds': 600, 'idleTimeoutSeconds': 600}}, f)
    args = [binary, '--port', '0', '--db', os.path.join(tmp, 'b.db'), '--config', cfg,
            '--log-level', 'warn']
    if 'http-port' in subprocess.run([binary, '--help'], capture_output=True, text=True).stdout:
        args += ['--http-port', '0']
    p = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = p.stdout.readline()
    return p, int(line.split()[1])


def stall(binary, seconds, attackers):
    with tempfile.TemporaryDirectory() as tmp:
        p, port = start_server(binary, tmp)
        bomb = many_keys(12000)
        stop = time.time() + seconds
        sent = [0]

        def attack():
            while time.time() < stop:
                try:
                    s = socket.create_connection(('127.0.0.1', port))
                    s.settimeout(1)
                    while time.time() < stop:
                        s.sendall(bomb)
                        sent[0] += 1
                except OSError:
                    pass

        honest = socket.create_connection(('127.0.0.1', port))
        honest.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        honest.settimeout(10)
        threads = [threading.Thread(target=attack) for _ in range(attackers)]
        for t in threads:
            t.start()
        rtts = []
        time.sleep(0.5)
        while time.time() < stop - 0.2:
            t0 = time.perf_counter()
            honest.sendall(keepalive(True))
            data = b''
            while len(data) < 7:
                chunk = honest.recv(64)
                if not chunk:
                    raise SystemExit('the honest client was closed')
                data += chunk
            rtts.append((time.perf_counter() - t0) * 1000)
            time.sleep(0.05)
        for t in threads:
            t.join()
        p.terminate()
        p.wait()
        rtts.sort()
        return {'keep-alives': len(rtts), 'median ms': round(rtts[len(rtts) // 2], 2),
                'p99 ms': round(rtts[int(len(rtts) * 0.99)], 2), 'max ms': round(rtts[-1], 2),
                'attack frames sent': sent[0]}


def memory(binary, holders):
    with tempfile.TemporaryDirectory() as tmp:
        p, port = start_server(binary, tmp)
        time.sleep(0.3)
        start = rss_kb(p.pid)
        partial = struct.pack('>I', 65536) + b'\x32' + b'\x00' * 65000
        socks = []
        for _ in range(holders):
            s = socket.create_connection(('127.0.0.1', port))
            try:
                s.sendall(partial)
            except OSError:
                pass
            socks.append(s)
        time.sleep(2)
        held = rss_kb(p.pid)
        for s in socks:
            s.close()
        time.sleep(3)
        after = rss_kb(p.pid)
        p.terminate()
        p.wait()
        return {'start kB': start, 'holding kB': held, 'after close kB': after}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--server', default='build/bin/hanvel-server')
    ap.add_argument('--seconds', type=float, default=10)
    ap.add_argument('--attackers', type=int, default=4)
    ap.add_argument('--holders', type=int, default=5000)
    a = ap.parse_args()
    print(json.dumps({'server': a.server, 'stall': stall(a.server, a.seconds, a.attackers),
                      'memory': memory(a.server, a.holders)}, indent=1))


if __name__ == '__main__':
    main()
