// Browser test of the server calculations: a person starts a new incapacity of employee 1001,
// keys its concept, start and days, and asks the server for its liquidation base and its value
// with the screen's two buttons; a code combo stores its code.
//
//   node tests/webhost/calculations_browser_test.mjs --host build/webhost/znmincap --work DIR
//
// Exits 0 on success, 1 on a failure, 77 when no browser or no playwright-core is available.
import fs from 'node:fs';
import path from 'node:path';
import { startHost, launchBrowser, arg, check, step, prepareBrowserTest } from './host_harness.mjs';

const hostPath = path.resolve(arg('--host', 'build/webhost/znmincap'));
const { chromium, browserPath, work, artifacts } = await prepareBrowserTest('/tmp/znmincap-calculations-test');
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
  const handled = () => page.waitForFunction(() => window.znPage.acked >= window.znPage.seq);
  const dsState = () => page.evaluate(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds);
  const errorBox = page.locator('.zn-dialog[data-kind="error"]');
  const question = page.locator('.zn-dialog[data-type="message"]');
  // Keys `text` into an edit and leaves it with Tab; answers Yes to a question it raises and
  // fails on an error box.
  const key = async (name, text) => {
    const edit = page.locator('[data-name="' + name + '"]');
    await edit.click();
    await edit.fill(text);
    await page.keyboard.press('Tab');
    await page.waitForFunction(() => document.querySelector('.zn-dialog') || window.znPage.acked >= window.znPage.seq,
                               null, { timeout: 10000 });
    if (await question.count() > 0 && await errorBox.count() === 0) {
      await question.locator('button[data-result="6"]').click();
      await question.waitFor({ state: 'detached', timeout: 10000 });
    }
    if (await errorBox.count() > 0)
      throw new Error(name + ': ' + await errorBox.locator('.zn-dialog-text').textContent());
    await handled();
  };

  step('a new incapacity of employee 1001 with its concept, start and days');
  await page.locator('[data-nav="insert"]').click();
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds === 'insert');
  await key('DBECodEmpl', '1001');
  await key('DBEcod_conc', '101');
  await key('DBEfec_desd', '02/06/2025');
  await key('DBEnum_dias', '10');

  step('the server computes the liquidation base');
  await page.locator('[data-name="SpBCalculaBase"]').click();
  await handled();
  check(await errorBox.count() === 0, 'no error box');
  // January to May 2025: 17,86 M of accumulations over five months, by 30 days.
  const base = await page.locator('[data-name="DBEbas_liqu"]').inputValue();
  // Shown in the process's format: thousands point, decimal comma.
  check(base.replace(/^\$/, '') === '119.066,67', 'the daily base 119.066,67 shows: ' + base);

  step('the server computes the value');
  await page.locator('[data-name="SpB6"]').click();
  await handled();
  check(await errorBox.count() === 0, 'no error box');
  const value = await page.locator('[data-name="DBEval_inca"]').inputValue();
  // The edit that takes the focus shows its text to type ("793777,80"), the others the display.
  check(/^\$?793\.?777,80$/.test(value), 'ten days at two thirds of the base: ' + value);
  await page.screenshot({ path: path.join(artifacts, 'calculations.png'), fullPage: true });
  check((await dsState()) === 'insert', 'the record is still being inserted');
  await page.locator('[data-nav="cancel"]').click();
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds === 'browse');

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
