// The web host's benchmark, with ROWS incapacities in the list:
//   1. from the page request to the first grid rows painted (median of 5 fresh pages);
//   2. the round trip of an edit event: sent by the page, handled on the logic thread, its
//      acknowledgement back in the page (median of 50).
// Aims: under 1 s and under 50 ms.
//
//   node bench/webhost/page_bench.mjs --host znmincap --fill webhost_bench_fill --work DIR --rows N
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { startHost, findChromium, launchBrowser, arg } from '../../tests/webhost/host_harness.mjs';

const hostPath = path.resolve(arg('--host', 'build/webhost/znmincap'));
const fill = path.resolve(arg('--fill', 'build/bench/webhost/webhost_bench_fill'));
const work = path.resolve(arg('--work', '/tmp/znmincap-bench'));
const rows = Number(arg('--rows', '10000'));
const library = arg('--library') && path.resolve(arg('--library'));

const { chromium } = await import('playwright-core');
const median = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor(s.length / 2)]; };

fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });
const db = path.join(work, 'bench.db');
execFileSync(fill, [db, String(rows)], { stdio: 'inherit' });

const args = ['--db', db, '--port', '0'];
if (library) args.push('--library', library);
const host = await startHost(hostPath, args, work);
const browser = await launchBrowser(chromium, findChromium() || '/usr/bin/chromium');
try {
  const url = host.base + '/?t=' + host.token;
  // Wait until the module has loaded its list.
  const warm = await browser.newPage();
  await warm.goto(url);
  await warm.waitForFunction(() => document.querySelector('[data-name="DBGFrm"][data-painted]'), null, { timeout: 120000 });
  const count = await warm.evaluate(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').rc);
  await warm.close();

  const paint = [];
  for (let i = 0; i < 5; ++i) {
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    const t0 = Date.now();
    await page.goto(url);
    await page.waitForFunction(() => {
      const td = document.querySelector('[data-name="DBGFrm"] tbody tr[data-row] td');
      return td && td.textContent !== '';
    }, null, { timeout: 60000, polling: 'raf' });
    paint.push(Date.now() - t0);
    await page.close();
  }

  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.goto(url);
  await page.waitForFunction(() => document.querySelector('[data-name="DBGFrm"][data-painted]'), null, { timeout: 60000 });
  // A jump to the middle of the list: only the rows in view come to the page.
  const jump = await page.evaluate(async () => {
    const view = document.querySelector('[data-name="DBGFrm"] .zn-grid-view');
    const t0 = performance.now();
    view.scrollTop = view.scrollHeight / 2;
    for (;;) {
      await new Promise((r) => requestAnimationFrame(r));
      const rows = [...view.querySelectorAll('tbody tr[data-row]')];
      const mid = rows.find((tr) => Number(tr.dataset.row) > 4000 && tr.querySelector('td').textContent !== '');
      if (mid) return { ms: performance.now() - t0, inPage: rows.length };
    }
  });
  const trips = await page.evaluate(async () => {
    const zp = window.znPage;
    const edit = [...zp.nodes.values()].find((n) => n.n === 'DBEobs_erva' || n.n === 'DBEnum_radi');
    const out = [];
    // The warm-up page held the screen: this one takes it over, or its edits would be ignored.
    const claim = zp.send({ type: 'takeover' });
    await new Promise((resolve) => {
      zp.onState = () => { if (zp.acked >= claim) { zp.onState = null; resolve(); } };
    });
    for (let i = 0; i < 50; ++i) {
      const t0 = performance.now();
      const seq = zp.send({ type: 'edit', id: edit.id, text: 'texto ' + i });
      await new Promise((resolve) => {
        zp.onState = () => { if (zp.acked >= seq) { zp.onState = null; resolve(); } };
      });
      out.push(performance.now() - t0);
    }
    return out;
  });
  console.log(`rows in the list: ${count}`);
  console.log(`first rows painted after the page request: median ${median(paint)} ms (runs: ${paint.join(', ')})`);
  console.log(`jump to the middle of the list: ${jump.ms.toFixed(0)} ms, ${jump.inPage} rows in the page`);
  console.log(`edit event round trip: median ${median(trips).toFixed(1)} ms (min ${Math.min(...trips).toFixed(1)}, max ${Math.max(...trips).toFixed(1)})`);
} finally {
  await browser.close();
  await host.stop();
}
