// Browser test of the company change: a person picks other companies in the page's company combo
// and sees the country layout (the transcription group, the third milestone's caption, Peru's
// medical-rest tabs, the grid's columns) and the incapacity-type combo follow the company.
//
//   node tests/webhost/company_browser_test.mjs --host build/webhost/znmincap --work DIR
//
// Exits 0 on success, 1 on a failure, 77 when no browser or no playwright-core is available.
import fs from 'node:fs';
import path from 'node:path';
import { startHost, launchBrowser, arg, check, step, prepareBrowserTest } from './host_harness.mjs';

const hostPath = path.resolve(arg('--host', 'build/webhost/znmincap'));
const { chromium, browserPath, work, artifacts } = await prepareBrowserTest('/tmp/znmincap-company-test');
let host, browser, failed = false;
try {
  host = await startHost(hostPath, ['--db', path.join(work, 'demo.db'), '--port', '0'], work);
  browser = await launchBrowser(chromium, browserPath);
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(host.base + '/?t=' + host.token);
  await page.waitForFunction(() => {
    const td = document.querySelector('[data-name="DBGFrm"] tbody tr[data-row] td');
    return td && td.textContent !== '';
  }, null, { timeout: 30000 });

  const combo = page.locator('[data-name="cmbEmpresa"]');
  const milestone = page.locator('[data-name="LbFecCumpli"]');
  const types = page.locator('[data-name="DBCmbTipInca"] option');
  const transcription = page.locator('[data-name="GrbNroIntr"]');
  const contingency = page.locator('[data-name="PcObservaciones"] .zn-tabbar button[data-tab="TabConTing"]');
  // Whether the grid shows the column of `field`, as the page knows it.
  const columnShown = (field) => page.evaluate((f) => {
    const g = [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm');
    const c = g.cols.find((col) => col.f.toUpperCase() === f.toUpperCase());
    return !!c && c.vis !== false;
  }, field);
  // Picks the company whose name matches and waits until the page shows its milestone caption.
  const pick = async (name, days) => {
    const label = (await combo.locator('option').allTextContents()).find((o) => name.test(o));
    check(label, 'the combo lists ' + name);
    await combo.selectOption({ label });
    await page.waitForFunction((d) => {
      const l = document.querySelector('[data-name="LbFecCumpli"]');
      return l && l.textContent.includes('Fecha inc. ' + d + ' días');
    }, days, { timeout: 20000 });
    await page.waitForFunction(() => window.znPage.acked >= window.znPage.seq);
  };

  step('company 1 (country 1): the base layout');
  check((await milestone.textContent()).includes('Fecha inc. 180 días'), 'the 180-day milestone');
  check(await transcription.isVisible(), 'the transcription group shows');
  check((await types.allTextContents()).includes('IGE - Incapacidad General'), 'the general wording of the types');
  check(await columnShown('NRO_INTR'), 'the grid has the transcription column');
  check(!(await columnShown('CON_TING')), "the grid has no contingency column");

  step('a country-5 company: no transcription, 184 days');
  await pick(/Manufacturas del Norte/, 184);
  check(!(await transcription.isVisible()), 'the transcription group is hidden');
  check(!(await columnShown('NRO_INTR')), 'and so is its column');
  check(!(await page.locator('[data-name="DbRgpNumLicp"]').isVisible()), 'no parental-leave days');
  await page.screenshot({ path: path.join(artifacts, 'company-country-5.png'), fullPage: true });

  step('a country-11 company: its own wording of the types');
  await pick(/Istmo/, 180);
  await page.waitForFunction(() => [...document.querySelectorAll('[data-name="DBCmbTipInca"] option')]
    .some((o) => o.textContent === 'IGE - Riesgo Común'), null, { timeout: 10000 });
  const wording = await types.allTextContents();
  check(wording.includes('ELB - Riesgo Profesional') && !wording.includes('IGE - Incapacidad General'),
        'the country-11 types: ' + wording.join(', '));
  check(await transcription.isVisible(), 'the transcription group is back');

  step("a country-6 company: Peru's medical-rest tab and columns");
  await pick(/Distribuidora Andina/, 180);
  check(await contingency.isVisible(), 'the contingency tab shows');
  check(await columnShown('CON_TING'), 'the grid has the contingency column');
  check((await types.allTextContents()).includes('IGE - Incapacidad General'), 'the general wording again');

  step('back to company 1: every layout undone');
  await pick(/Industrias Andinas/, 180);
  check(!(await contingency.isVisible()), 'the contingency tab is gone');
  check(!(await columnShown('CON_TING')), 'and its column');
  check(await transcription.isVisible() && await columnShown('NRO_INTR'), 'the transcription group and column show');
  check(await page.locator('[data-name="grpReTHUS"]').isVisible(), 'the ReTHUS group shows in country 1');

  check(errors.length === 0, 'no script errors in the page: ' + errors.join('; '));
  await browser.close();
  browser = null;
  check((await host.stop()) === 0, 'the host ends cleanly');
  host = null;
  console.log('PASS');
} catch (e) {
  failed = true;
  console.error('FAIL: ' + (e && e.stack ? e.stack : e));
  console.error('host output:\n' + (host ? host.output() : ''));
} finally {
  if (browser) await browser.close().catch(() => {});
  if (host) await host.stop().catch(() => {});
}
process.exit(failed ? 1 : 0);
