// Load for the Colyseus relay room, measured as hanvel-loadgen measures hanvel-server:
// clients in pairs, open loop at --rate moves a second in all, each move answered by
// the opponent's acknowledgement; the round trip runs from sending a move to
// receiving that acknowledgement. Loopback only. Prints one JSON report; with
// --samples FILE the round trips (microseconds) go to FILE for merging.
const { Client } = require("@colyseus/sdk");
const fs = require("fs");

const args = Object.fromEntries(process.argv.slice(2).reduce((acc, a, i, all) => {
  if (a.startsWith("--")) acc.push([a.slice(2), all[i + 1]]);
  return acc;
}, []));
const port = Number(args.port || 2567);
const clients = Number(args.clients || 100) & ~1;
const rate = Number(args.rate || 1000);
const duration = Number(args.duration || 5);
const warmup = Number(args.warmup || 1);

const nowUs = () => Number(process.hrtime.bigint() / 1000n);
let measuring = false, stopped = false, relayed = 0, sent = 0, errors = 0;
const rtt = [];

function attach(room, index) {
  const me = { room, index, nextMi: 1, sentAt: new Map(), next: 0 };
  room.onMessage("mc", (m) => {
    if (measuring) relayed++;
    if (m.si !== index && !stopped) { room.send("ak", { mi: m.mi, si: index }); sent++; }
  });
  room.onMessage("ak", (m) => {
    if (measuring) relayed++;
    if (m.si === index) return;
    const t = me.sentAt.get(m.mi);
    if (t !== undefined) { me.sentAt.delete(m.mi); if (measuring) rtt.push(nowUs() - t); }
  });
  room.onLeave(() => { if (!stopped) errors++; });
  return me;
}

async function main() {
  const client = new Client(`ws://127.0.0.1:${port}`);
  const players = [];
  const t0 = Date.now();
  for (let i = 0; i < clients; i += 100) {
    const batch = [];
    for (let j = i; j < Math.min(clients, i + 100); j += 2) {
      batch.push((async () => {
        const a = await client.create("relay");
        const b = await client.joinById(a.roomId);
        players.push(attach(a, j), attach(b, j + 1));
      })().catch(() => { errors += 2; }));
    }
    await Promise.all(batch);
  }
  const setupSeconds = (Date.now() - t0) / 1000;
  const intervalUs = 1e6 / (rate / players.length);
  const start = nowUs();
  players.forEach((p, n) => { p.next = start + (intervalUs * (n % 97)) / 97; });
  const tick = setInterval(() => {
    const now = nowUs();
    for (const p of players) {
      while (p.next <= now) {
        const mi = p.nextMi++;
        p.sentAt.set(mi, nowUs());
        p.room.send("mc", { gx: mi % 9, gy: 0, tgx: (mi + 1) % 9, tgy: 2, si: p.index, mi });
        sent++;
        p.next += intervalUs;
      }
    }
  }, 1);
  await new Promise((r) => setTimeout(r, warmup * 1000));
  const cpu0 = process.cpuUsage();
  const sent0 = sent;
  measuring = true;
  const m0 = nowUs();
  await new Promise((r) => setTimeout(r, duration * 1000));
  measuring = false;
  const seconds = (nowUs() - m0) / 1e6;
  const cpu = process.cpuUsage(cpu0);
  stopped = true;
  clearInterval(tick);
  rtt.sort((a, b) => a - b);
  const pct = (p) => (rtt.length ? rtt[Math.floor(p * (rtt.length - 1))] / 1000 : 0);
  if (args.samples) fs.writeFileSync(args.samples, rtt.join("\n"));
  console.log(JSON.stringify({
    peer: "colyseus", clients: players.length, setup_seconds: setupSeconds, mode: "open loop",
    rate_requested: rate, seconds, requests_per_second: (sent - sent0) / seconds,
    relayed_per_second: relayed / seconds, rtt_samples: rtt.length,
    rtt_ms: { p50: pct(0.5), p99: pct(0.99), p999: pct(0.999), max: pct(1) },
    load_cpu_share: (cpu.user + cpu.system) / 1e6 / seconds, errors,
  }));
  await Promise.all(players.map((p) => p.room.leave().catch(() => {})));
  process.exit(0);
}
main().catch((e) => { console.error(e); process.exit(1); });
