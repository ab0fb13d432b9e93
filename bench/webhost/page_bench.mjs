// The web host's benchmark, with ROWS incapacities in the list:
//   1. from the page request to the first grid rows painted (median of 5 fresh pages);
//   2. the round trip of an edit event: sent by the page, handled on the logic thread, its
//      acknowledgement back in the page (median of 50);
//   3. the list page by page (50 rows a page, 40 pages from row 1,000), each page's rows with
//      their calculated values (employee and entity names ...) asked by the page from the host
//      as the grid asks them: median per page;
//   4. scrolling the grid page by page over the same rows: from the scroll to the page's first
//      row painted, the browser's layout and paint included (median).
// Aims: under 1 s, under 50 ms, under 50 ms; 4 is reported beside 3.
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
  const pages = await page.evaluate(async () => {
    const zp = window.znPage;
    const grid = [...zp.nodes.values()].find((n) => n.n === 'DBGFrm');
    const token = new URLSearchParams(location.search).get('t');
    const out = [];
    for (let p = 0; p < 40; ++p) {
      const t0 = performance.now();
      const r = await fetch('/api/rows?id=' + grid.id + '&offset=' + (1000 + p * 50) + '&count=50&t=' + token);
      const data = await r.json();
      if (!data.rows || data.rows.length !== 50) throw new Error('a page of 50 rows expected');
      out.push(performance.now() - t0);
    }
    return out;
  });
  const scroll = await page.evaluate(async () => {
    const ROW_H = 23, PAGE = 50;
    const view = document.querySelector('[data-name="DBGFrm"] .zn-grid-view');
    let fetches = 0;
    const realFetch = window.fetch;
    window.fetch = (...a) => { if (String(a[0]).includes('/api/rows')) ++fetches; return realFetch(...a); };
    const all = [], fetched = [];
    // The first row of the page is painted (its calculated values come with its row).
    const painted = (row) => {
      const tr = view.querySelector('tbody tr[data-row="' + row + '"]');
      return tr && tr.textContent.length > 20;
    };
    for (let p = 0; p < 40; ++p) {
      const row = 1000 + p * PAGE;
      const before = fetches;
      const t0 = performance.now();
      view.scrollTop = row * ROW_H;
      for (;;) {
        await new Promise((r) => requestAnimationFrame(r));
        if (painted(row)) break;
        if (performance.now() - t0 > 10000) throw new Error('row ' + row + ' was not painted');
      }
      const ms = performance.now() - t0;
      all.push(ms);
      if (fetches > before) fetched.push(ms);
    }
    window.fetch = realFetch;
    return { all, fetched };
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
  console.log(`the list page by page, 50 rows with their calculated values: median ${median(pages).toFixed(1)} ms a page (min ${Math.min(...pages).toFixed(1)}, max ${Math.max(...pages).toFixed(1)})`);
  console.log(`scrolling the grid page by page, to the page painted: median ${median(scroll.all).toFixed(1)} ms (max ${Math.max(...scroll.all).toFixed(1)}); ` +
              `pages that fetched their rows (${scroll.fetched.length}): median ${median(scroll.fetched).toFixed(1)} ms`);
  console.log(`edit event round trip: median ${median(trips).toFixed(1)} ms (min ${Math.min(...trips).toFixed(1)}, max ${Math.max(...trips).toFixed(1)})`);
} finally {
  await browser.close();
  await host.stop();
}
