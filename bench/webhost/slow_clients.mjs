// Load script: the page's state requests while SLOW connections hold part of a request head
// open and drip one byte of it every second (the shape of a slow-header attack, without the
// token). Prints the median and the worst time of the page's requests, first without, then with
// the slow connections; the page must stay as quick as without them.
//
//   node bench/webhost/slow_clients.mjs --host znmincap --work DIR [--slow 1000] [--seconds 20]
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { startHost, arg } from '../../tests/webhost/host_harness.mjs';

const hostPath = path.resolve(arg('--host', 'build/webhost/znmincap'));
const work = path.resolve(arg('--work', '/tmp/znmincap-slow-clients'));
const slowCount = Number(arg('--slow', '1000'));
const seconds = Number(arg('--seconds', '20'));

fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });
const host = await startHost(hostPath, ['--db', path.join(work, 'demo.db'), '--port', '0'], work);
const port = Number(new URL(host.base).port);
const median = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor(s.length / 2)]; };

async function stateTimes(count) {
  const times = [];
  for (let i = 0; i < count; ++i) {
    const t0 = performance.now();
    const res = await fetch(host.base + '/api/state?since=0&wait=0', {
      headers: { 'X-ZN-Token': host.token }, signal: AbortSignal.timeout(30000),
    });
    await res.text();
    if (res.status !== 200) throw new Error('state answered ' + res.status);
    times.push(performance.now() - t0);
  }
  return times;
}

try {
  const quiet = await stateTimes(50);
  let opened = 0, closedByServer = 0;
  const slow = [];
  for (let i = 0; i < slowCount; ++i) {
    const s = net.connect(port, '127.0.0.1');
    s.on('connect', () => { ++opened; s.write('GET /api/state?since=0 HTTP/1.1\r\nHost: 127.0.0.1:' + port + '\r\nX-Slow: '); });
    s.on('close', () => { ++closedByServer; });
    s.on('error', () => {});
    slow.push(s);
  }
  const drip = setInterval(() => { for (const s of slow) if (!s.destroyed) s.write('a'); }, 1000);
  const loaded = [];
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    loaded.push(...await stateTimes(10));
    await new Promise((r) => setTimeout(r, 200));
  }
  clearInterval(drip);
  const closedDuring = closedByServer;
  for (const s of slow) s.destroy();
  const fmt = (a) => 'median ' + median(a).toFixed(2) + ' ms, worst ' + Math.max(...a).toFixed(2) + ' ms';
  console.log('state requests, quiet: ' + fmt(quiet));
  console.log('state requests, ' + opened + ' slow connections for ' + seconds + ' s: ' + fmt(loaded) +
              ' (' + loaded.length + ' requests; ' + closedDuring + ' slow connections closed by the host)');
} finally {
  await host.stop();
}
