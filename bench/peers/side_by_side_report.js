// Table of a run_side_by_side.sh run: medians over the repeats of each load shape, the
// ratios between the two servers, and the bottleneck checks.
//   node side_by_side_report.js OUT REPEAT SERVER_CORES SERVER_THREADS GEN_CORES
//        GEN_THREADS CHECK_THREADS CLIENTS WINDOW OPEN_CLIENTS RATE...
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const [out, repeat, serverCores, serverThreads, genCores, genThreads, checkThreads, clients,
  window, openClients, ...rates] = process.argv.slice(2);
const names = ['hanvel', 'colyseus'];
const shapes = [
  ['closed', `closed loop, ${clients} cl, window ${window}`, Number(genThreads)],
  ['closed-check', `  same, generator on ${checkThreads} cores`, Number(checkThreads)],
  ...rates.map((r) => [`open-${r}`, `open loop, ${openClients} cl, ${r} moves/s`, Number(genThreads)]),
];

function load(name, shape) {
  const runs = [];
  for (let i = 1; i <= Number(repeat); ++i) {
    const base = path.join(out, `${name}-${shape}-${i}`);
    let r = { errors: -1 };
    try {
      r = JSON.parse(fs.readFileSync(`${base}.json`, 'utf8'));
    } catch (e) {
      // a run that printed nothing counts as failed
    }
    let cpu = NaN;
    try {
      cpu = Number(fs.readFileSync(`${base}.servercpu`, 'utf8'));
    } catch (e) {
      // no samples
    }
    runs.push({ ...r, serverCpu: cpu });
  }
  return runs;
}

function median(values) {
  const v = values.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (v.length === 0) return NaN;
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
}

const get = {
  thru: (r) => r.relayed_per_second,
  p50: (r) => r.rtt_ms && r.rtt_ms.p50,
  p99: (r) => r.rtt_ms && r.rtt_ms.p99,
  p999: (r) => r.rtt_ms && r.rtt_ms.p999,
  sent: (r) => r.requests_per_second,
  gen: (r) => r.loadgen_cpu_share,
  cpu: (r) => r.serverCpu,
  lag: (r) => r.schedule_lag_ms && r.schedule_lag_ms.p99,
};
const ok = (r) => r.errors === 0;
const med = (runs, key) => median(runs.filter(ok).map(get[key]));
const fmt = (x, digits) => (Number.isFinite(x) ? x.toFixed(digits) : 'n/a');
const ratio = (a, b) => (Number.isFinite(a) && Number.isFinite(b) && b > 0 ? `${(a / b).toFixed(2)}x` : 'n/a');
const pad = (s, n) => String(s).padStart(n);

const data = {};
for (const n of names) for (const [s] of shapes) data[`${n}/${s}`] = load(n, s);

const lines = [];
lines.push(`Relay side by side, ${new Date().toISOString().slice(0, 16)}Z: servers on cores ${serverCores} ` +
  `(hanvel-server --threads ${serverThreads}; the Colyseus room runs on Node's one JavaScript thread), ` +
  `generators on cores ${genCores} (${genThreads} threads); median of ${repeat} run(s) per cell`);
lines.push('relayed/s: relayed messages the clients received a second (each move and each ack goes to both players)');
lines.push("rtt: from a move's sending to the opponent's ack, milliseconds");
lines.push('');
lines.push(`${'load shape'.padEnd(36)}| ${'hanvel-server'.padEnd(38)}| ${'colyseus'.padEnd(38)}| ratios ours:theirs`);
lines.push(`${''.padEnd(36)}|${pad('relayed/s', 10)}${pad('p50', 9)}${pad('p99', 9)}${pad('p99.9', 9)} |` +
  `${pad('relayed/s', 10)}${pad('p50', 9)}${pad('p99', 9)}${pad('p99.9', 9)} | throughput  p99 (theirs/ours)`);
for (const [s, label] of shapes) {
  const h = data[`hanvel/${s}`];
  const c = data[`colyseus/${s}`];
  const cells = (runs) => `${pad(fmt(med(runs, 'thru'), 0), 10)}${pad(fmt(med(runs, 'p50'), 3), 9)}` +
    `${pad(fmt(med(runs, 'p99'), 3), 9)}${pad(fmt(med(runs, 'p999'), 3), 9)}`;
  lines.push(`${label.padEnd(36)}|${cells(h)} |${cells(c)} | ${pad(ratio(med(h, 'thru'), med(c, 'thru')), 10)}` +
    `${pad(ratio(med(c, 'p99'), med(h, 'p99')), 9)}`);
}
lines.push('');
lines.push('Bottleneck checks, medians (generator CPU: 1.0 = one core busy, of the cores it has; server CPU: its busiest second of the run):');
for (const n of names) {
  for (const [s, , threads] of shapes) {
    const runs = data[`${n}/${s}`];
    const failed = runs.filter((r) => !ok(r)).length;
    const asked = runs[0] && runs[0].rate_requested > 0 ? `${2 * runs[0].rate_requested}` : 'as many as possible';
    lines.push(`  ${n.padEnd(9)} ${s.padEnd(13)} generator CPU ${fmt(med(runs, 'gen'), 2)} of ${threads}, ` +
      `server CPU ${fmt(med(runs, 'cpu'), 2)}, requests sent ${fmt(med(runs, 'sent'), 0)}/s (asked: ${asked})` +
      (Number.isFinite(med(runs, 'lag')) ? `, sends late by ${fmt(med(runs, 'lag'), 2)} ms at p99` : '') +
      (failed ? `, ${failed} failed run(s)` : ''));
  }
}
for (const n of names) {
  const a = med(data[`${n}/closed`], 'thru');
  const b = med(data[`${n}/closed-check`], 'thru');
  lines.push(`  ${n} closed-loop throughput with ${checkThreads} generator cores against ${genThreads}: ${ratio(b, a)}`);
}
lines.push('');
lines.push('Every run (relayed/s, p99 ms):');
for (const n of names) {
  for (const [s] of shapes) {
    const runs = data[`${n}/${s}`];
    lines.push(`  ${n.padEnd(9)} ${s.padEnd(13)} ` +
      runs.map((r) => (ok(r) ? `${fmt(get.thru(r), 0)} / ${fmt(get.p99(r), 2)}` : 'failed')).join(', '));
  }
}
lines.push(`Raw reports in ${out}`);
console.log(lines.join('\n'));
