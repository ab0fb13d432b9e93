// Browser test of the date, day-count and extension rules on the main screen: keying a start and
// a day count shows the end, keying the end shows the days, and an extension that starts more
// than 30 days after the incapacity it would extend is refused with the module's message.
//
//   node tests/webhost/date_rules_browser_test.mjs --host build/webhost/znmincap --work DIR
//
// Exits 0 on success, 1 on a failure, 77 when no browser or no playwright-core is available.
import fs from 'node:fs';
import path from 'node:path';
import { startHost, launchBrowser, arg, check, step, prepareBrowserTest } from './host_harness.mjs';

const hostPath = path.resolve(arg('--host', 'build/webhost/znmincap'));
const { chromium, browserPath, work, artifacts } = await prepareBrowserTest('/tmp/znmincap-date-rules-test');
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
  const gridState = () => page.evaluate(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds);
  const edit = (name) => page.locator('[data-name="' + name + '"]');
  // Keys `text` into an edit and leaves it with the Tab key; waits until the module handled it.
  const key = async (name, text) => {
    await edit(name).click();
    await edit(name).fill(text);
    await page.keyboard.press('Tab');
    await handled();
  };
  // The text an edit shows once the module's answer reached the page.
  const shows = async (name, text) => {
    await page.waitForFunction(([n, t]) => {
      const e = document.querySelector('[data-name="' + n + '"]');
      return e && e.value === t;
    }, [name, text], { timeout: 10000 }).catch(async () => {
      throw new Error(name + ' shows "' + (await edit(name).inputValue()) + '", expected "' + text + '"');
    });
  };
  const newIncapacity = async (start) => {
    await page.locator('[data-nav="insert"]').click();
    await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds === 'insert');
    await key('DBECodEmpl', '1001');
    await key('DBEcod_conc', '101');
    await key('DBECOD_DIAR', 'J11');
    await key('DBEfec_desd', start);
  };

  step('start 01/03/2026 with 10 days ends on 10/03/2026');
  await newIncapacity('01/03/2026');
  await key('DBEnum_dias', '10');
  await shows('DBEfec_hast', '10/03/2026');

  step('changing the end to 15/03/2026 gives 15 days');
  await key('DBEfec_hast', '15/03/2026');
  await shows('DBEnum_dias', '15');
  await shows('DBEfec_desd', '01/03/2026');

  // Thirty days at most: the save refuses a longer incapacity for this company.
  step('save an incapacity that ends on 30/03/2026');
  await key('DBEfec_hast', '30/03/2026');
  await shows('DBEnum_dias', '30');
  await key('DBEnum_reso', 'WEB-0001');
  await key('DBEbas_liqu', '3500000');
  await key('DBEval_inca', '2333333');
  await page.locator('[data-nav="post"]').click();
  // The save asks whether the recovery of the incapacity is to be keyed: not now.
  const recovery = page.locator('.zn-dialog', { hasText: 'recobro de incapacidades' });
  await recovery.waitFor({ timeout: 10000 });
  await recovery.locator('button[data-result="7"]').click();
  await handled();
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds === 'browse',
                             null, { timeout: 10000 });
  check(/WEB-0001/.test(await page.locator('[data-name="DBGFrm"] tbody').textContent()), 'the list shows the saved incapacity');

  step('an extension starting 02/05/2026 is refused');
  await newIncapacity('02/05/2026');
  await key('DBEnum_dias', '5');
  // The box writes the indicator when the focus leaves it, as a desktop check box does.
  await page.locator('[data-name="DBChckBxind_prga"]').click();
  await page.keyboard.press('Tab');
  const box = page.locator('.zn-dialog[data-kind="error"]');
  await box.waitFor({ timeout: 10000 });
  const message = (await box.locator('.zn-dialog-text').textContent()) || '';
  check(message === 'No Es posible Prorrogar ninguna Incapacidad Para Este Empleado!!!', 'the gap message shows: ' + message);
  await box.locator('button').first().click();
  await box.waitFor({ state: 'detached', timeout: 10000 });
  await handled();

  step('an extension starting 29/04/2026 is accepted and counts the chain');
  await key('DBEfec_desd', '29/04/2026');
  await shows('DBEfec_hast', '03/05/2026');
  check(await page.locator('.zn-dialog').count() === 0, 'no message');
  await shows('DBEnum_inpr', 'WEB-0001');
  await page.locator('[data-nav="cancel"]').click();
  await handled();
  check((await gridState()) === 'browse', 'the record was cancelled');

  check(errors.length === 0, 'no script errors: ' + errors.join('; '));
  await browser.close();
  browser = null;
  check((await host.stop()) === 0, 'the host ends cleanly');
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
