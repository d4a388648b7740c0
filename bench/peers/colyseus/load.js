// Load script for the Colyseus relay room (server.js): N clients in pairs, each pair in
// one "relay" room, measured the way hanvel-loadgen measures hanvel-server, and
// reported in the same JSON shape.
//
// Both players send "mc" moves; the room sends every move to both; the opponent answers
// each with "ak", which the room sends to both as well. The round trip of a move is from
// its sending to the arrival of the opponent's acknowledgement (two relays).
//   --rate R   R moves a second in all, on a fixed schedule (open loop)
//   --rate 0   --window moves in flight per client (closed loop, for throughput)
// Clients are real @colyseus/sdk clients (matchmaking over HTTP, then a WebSocket),
// spread over --threads worker threads; partners share a thread.
//
//   node load.js [--host 127.0.0.1] [--port 2567] [--clients 100] [--rate 0]
//                [--window 4] [--duration 10] [--warmup 1] [--threads 1]
'use strict';

const { Worker, isMainThread, parentPort, workerData } = require('node:worker_threads');
const { performance } = require('node:perf_hooks');

const SLOTS = 4096;  // send times kept per client, by message id modulo SLOTS
const COUNTERS = 3;  // per worker: moves sent, acks sent, relayed received

function nowUs() {
  return performance.now() * 1000;
}

function parseArgs(argv) {
  const o = {
    host: '127.0.0.1', port: 2567, clients: 100, rate: 0, window: 4, duration: 10,
    warmup: 1, threads: 1, setupTimeout: 120,
  };
  const ranges = {
    port: [1, 65535], clients: [2, 60000], rate: [0, 1e7], window: [1, 1000],
    duration: [0.1, 600], warmup: [0, 60], threads: [1, 64], setupTimeout: [1, 600],
  };
  for (let i = 2; i < argv.length; ++i) {
    const name = argv[i].replace(/^--/, '').replace(/-(\w)/g, (_, c) => c.toUpperCase());
    if (!(name in o) || i + 1 >= argv.length) {
      console.error(`load.js: unknown option or missing value: ${argv[i]}`);
      process.exit(2);
    }
    const v = argv[++i];
    if (name === 'host') {
      o.host = v;
      continue;
    }
    const n = Number(v);
    const [lo, hi] = ranges[name];
    if (!Number.isFinite(n) || n < lo || n > hi) {
      console.error(`load.js: --${argv[i - 1].replace(/^--/, '')} must be a number in [${lo}, ${hi}]`);
      process.exit(2);
    }
    o[name] = n;
  }
  if (!/^127\.\d+\.\d+\.\d+$/.test(o.host) && o.host !== 'localhost') {
    console.error(`load.js: ${o.host} is not a loopback address; load goes to loopback only`);
    process.exit(2);
  }
  if (o.host === 'localhost') o.host = '127.0.0.1';
  if (o.clients % 2) o.clients++;
  o.threads = Math.min(o.threads, o.clients / 2);
  return o;
}

// ---------------------------------------------------------------------------------------
// Worker: owns some pairs, their rooms and their measurements.

function runWorker() {
  const { Client } = require('@colyseus/sdk');
  const { opt, index, pairs, shared } = workerData;
  const counters = new Float64Array(shared.counters, index * COUNTERS * 8, COUNTERS);
  const flags = new Int32Array(shared.flags);  // [0] measuring, [1] stop sending
  const measuring = () => Atomics.load(flags, 0) === 1;
  const stopped = () => Atomics.load(flags, 1) === 1;

  const endpoint = new Client(`ws://${opt.host}:${opt.port}`);
  const players = [];
  const rtt = [];
  const echo = [];  // one relay: a move's return to its own sender (us)
  const lag = [];  // open loop: how late each measured move left against its schedule (us)
  let errors = 0;
  let joined = 0;
  let lastJoinMs = 0;

  function fail(p, why) {
    if (p.closed) return;
    p.closed = true;
    if (++errors <= 5) console.error(`load.js: client ${p.id}: ${why}`);
  }

  function sendMove(p) {
    if (p.closed || stopped()) return;
    const mi = p.nextMi++;
    const slot = mi % SLOTS;
    if (p.sentAt[slot] !== 0) p.inFlight--;  // an old move never acknowledged: forget it
    p.sentAt[slot] = nowUs();
    p.inFlight++;
    p.room.send('mc', { gx: mi % 9, gy: 0, tgx: (mi + 1) % 9, tgy: 2, si: p.side, mi });
    counters[0]++;
  }

  function attach(p) {
    p.room.onMessage('mc', (m) => {
      if (measuring()) counters[2]++;
      if (m.si === p.side) {
        const t = p.sentAt[m.mi % SLOTS];
        if (t > 0 && measuring()) echo.push(Math.min(Math.round(nowUs() - t), 0xffffffff));
        return;
      }
      if (stopped()) return;
      // The ack names the move it answers, which also keeps it within 32 to 64 bytes.
      p.room.send('ak', { gx: m.gx, gy: m.gy, tgx: m.tgx, tgy: m.tgy, si: p.side, mi: m.mi });
      counters[1]++;
    });
    p.room.onMessage('ak', (m) => {
      if (measuring()) counters[2]++;
      if (m.si === p.side) return;
      const slot = m.mi % SLOTS;
      const t = p.sentAt[slot];
      if (t <= 0) return;
      if (measuring()) rtt.push(Math.min(Math.round(nowUs() - t), 0xffffffff));
      p.sentAt[slot] = 0;
      p.inFlight--;
      if (opt.rate <= 0) sendMove(p);
    });
    p.room.onLeave((code) => {
      if (!stopped()) fail(p, `left the room (code ${code})`);
    });
    p.room.onError((code, message) => fail(p, `room error ${code}: ${message}`));
  }

  function newPlayer(id, side) {
    const p = {
      id, side, room: null, closed: false, nextMi: 1, inFlight: 0, nextSendUs: 0,
      sentAt: new Float64Array(SLOTS),
    };
    players.push(p);
    return p;
  }

  async function setUpPair(first) {
    const a = newPlayer(first, 0);
    const b = newPlayer(first + 1, 1);
    try {
      a.room = await endpoint.create('relay', {});
      attach(a);
      b.room = await endpoint.joinById(a.room.roomId, {});
      attach(b);
      joined += 2;
      lastJoinMs = performance.now();
    } catch (e) {
      fail(a, `join: ${e.message || e}`);
      fail(b, `join: ${e.message || e}`);
    }
  }

  async function setUp() {
    const startMs = performance.now();
    const concurrent = 32;  // pair set-ups in flight, so the matchmaker's queue keeps up
    let next = 0;
    async function lane() {
      while (next < pairs.length) await setUpPair(pairs[next++]);
    }
    await Promise.all(Array.from({ length: Math.min(concurrent, pairs.length) }, lane));
    parentPort.postMessage({ type: 'ready', joined, errors, setupMs: lastJoinMs - startMs });
  }

  function begin() {
    const ready = players.filter((p) => !p.closed);
    if (opt.rate > 0) {
      const interval = 1e6 * opt.clients / opt.rate;  // per client, in microseconds
      const now = nowUs();
      ready.forEach((p, n) => { p.nextSendUs = now + (interval * (n % 97)) / 97; });
      const timer = setInterval(() => {
        if (stopped()) return clearInterval(timer);
        const t = nowUs();
        for (const p of ready) {
          if (p.closed) continue;
          while (p.nextSendUs <= t) {
            if (measuring()) lag.push(Math.round(t - p.nextSendUs));
            sendMove(p);
            p.nextSendUs += interval;
          }
        }
      }, 1);
    } else {
      for (const p of ready) for (let i = 0; i < opt.window; ++i) sendMove(p);
    }
  }

  async function finish() {
    const samples = Uint32Array.from(rtt);
    const lags = Uint32Array.from(lag);
    const echoes = Uint32Array.from(echo);
    parentPort.postMessage({ type: 'report', rtt: samples, lag: lags, echo: echoes, errors },
                           [samples.buffer, lags.buffer, echoes.buffer]);
    await Promise.allSettled(players.filter((p) => p.room).map((p) => p.room.leave(true)));
    process.exit(0);
  }

  parentPort.on('message', (m) => {
    if (m.type === 'begin') begin();
    else if (m.type === 'finish') finish();
  });
  setUp();
}

// ---------------------------------------------------------------------------------------
// Main thread: starts the workers, runs the phases, prints the report.

function sleep(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

function cpuSeconds() {
  const u = process.cpuUsage();  // the whole process, every thread
  return (u.user + u.system) / 1e6;
}

function percentile(sorted, p) {
  if (sorted.length === 0) return 0;
  return sorted[Math.floor(p * (sorted.length - 1))] / 1000;
}

async function runMain() {
  const opt = parseArgs(process.argv);
  const shared = {
    counters: new SharedArrayBuffer(opt.threads * COUNTERS * 8),
    flags: new SharedArrayBuffer(8),
  };
  const counters = new Float64Array(shared.counters);
  const flags = new Int32Array(shared.flags);
  const sum = (k) => {
    let s = 0;
    for (let w = 0; w < opt.threads; ++w) s += counters[w * COUNTERS + k];
    return s;
  };

  const cpuStart = cpuSeconds();
  const workers = [];
  const ready = [];
  const reports = [];
  for (let w = 0; w < opt.threads; ++w) {
    const pairs = [];
    for (let first = 2 * w; first < opt.clients; first += 2 * opt.threads) pairs.push(first);
    const worker = new Worker(__filename, { workerData: { opt, index: w, pairs, shared } });
    ready.push(new Promise((resolve) => {
      reports.push(new Promise((done) => {
        worker.on('message', (m) => (m.type === 'ready' ? resolve(m) : done(m)));
      }));
    }));
    worker.on('error', (e) => {
      console.error(`load.js: worker ${w}: ${e.stack || e}`);
      process.exit(1);
    });
    workers.push(worker);
  }

  const setupTimer = setTimeout(() => {
    console.error(`load.js: set-up not done after ${opt.setupTimeout} s`);
    process.exit(1);
  }, opt.setupTimeout * 1000);
  const setups = await Promise.all(ready);
  clearTimeout(setupTimer);
  const joined = setups.reduce((s, r) => s + r.joined, 0);
  const setupMs = Math.max(...setups.map((r) => r.setupMs));
  const report = {
    clients: opt.clients,
    threads: opt.threads,
    logged_in: joined,  // clients in their room: matchmaking and join take the place of login
    logins_per_second: setupMs > 0 ? joined / (setupMs / 1000) : 0,
    pairs: joined / 2,
  };

  for (const w of workers) w.postMessage({ type: 'begin' });
  await sleep(opt.warmup * 1000);
  const sentBefore = sum(0) + sum(1);
  const cpuBefore = cpuSeconds();
  Atomics.store(flags, 0, 1);
  const t0 = performance.now();
  await sleep(opt.duration * 1000);
  Atomics.store(flags, 0, 0);
  const t1 = performance.now();
  const cpuMeasured = cpuSeconds() - cpuBefore;
  const sentDuring = sum(0) + sum(1) - sentBefore;
  const relayed = sum(2);
  Atomics.store(flags, 1, 1);
  await sleep(200);

  for (const w of workers) w.postMessage({ type: 'finish' });
  const finals = await Promise.all(reports);
  const gather = (key) => {
    const all = new Uint32Array(finals.reduce((n, f) => n + f[key].length, 0));
    let at = 0;
    for (const f of finals) {
      all.set(f[key], at);
      at += f[key].length;
    }
    return all.sort();
  };
  const rtt = gather('rtt');
  const lag = gather('lag');
  const echo = gather('echo');
  const seconds = (t1 - t0) / 1000;
  Object.assign(report, {
    mode: opt.rate > 0 ? 'open loop' : 'closed loop',
    rate_requested: opt.rate,
    seconds,
    requests_per_second: sentDuring / seconds,
    relayed_per_second: relayed / seconds,
    rtt_samples: rtt.length,
    rtt_ms: {
      p50: percentile(rtt, 0.5),
      p99: percentile(rtt, 0.99),
      p999: percentile(rtt, 0.999),
      max: rtt.length ? rtt[rtt.length - 1] / 1000 : 0,
    },
    echo_ms: { p50: percentile(echo, 0.5), p99: percentile(echo, 0.99), p999: percentile(echo, 0.999) },
    loadgen_cpu_share: cpuMeasured / seconds,  // 1.0 = one core busy the whole time
    errors: finals.reduce((s, f) => s + f.errors, 0),  // set-up failures included
    loadgen_cpu_seconds: cpuSeconds() - cpuStart,
  });
  if (opt.rate > 0) {
    // Not part of hanvel-loadgen's report: shows whether this script kept its schedule.
    report.schedule_lag_ms = {
      p50: percentile(lag, 0.5),
      p99: percentile(lag, 0.99),
      max: lag.length ? lag[lag.length - 1] / 1000 : 0,
    };
  }
  const sorted = Object.fromEntries(Object.keys(report).sort().map((k) => [k, report[k]]));
  console.log(JSON.stringify(sorted, null, 2));
  process.exit(report.errors === 0 ? 0 : 1);
}

if (isMainThread) {
  runMain().catch((e) => {
    console.error(`load.js: ${e.stack || e}`);
    process.exit(1);
  });
} else {
  runWorker();
}
