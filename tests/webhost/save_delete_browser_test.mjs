// Browser test of saving and deleting an incapacity: znmincap on a fresh demo database, driven
// by Chromium through playwright-core.
//
//   node tests/webhost/save_delete_browser_test.mjs --host build/webhost/znmincap --work DIR
//
// A record without its number is refused with the module's message; an edit is stored as a
// modification with the server's time; a user who may not move his own incapacities cannot
// delete one (the row stays). Exits 0 on success, 1 on a failure, 77 when no browser, no
// playwright-core or no sqlite3 is available.
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { startHost, findChromium, launchBrowser, arg } from './host_harness.mjs';

const hostPath = path.resolve(arg('--host', 'build/webhost/znmincap'));
const work = arg('--work', '/tmp/znmincap-save-delete-test');

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch (e) {
  console.log('SKIP: playwright-core is not installed (npm install)');
  process.exit(77);
}
const browserPath = findChromium();
if (!browserPath) {
  console.log('SKIP: no Chromium (install chromium or set ZN_CHROMIUM)');
  process.exit(77);
}
try {
  execFileSync('sqlite3', ['-version'], { stdio: 'pipe' });
} catch (e) {
  console.log('SKIP: no sqlite3 command');
  process.exit(77);
}

fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });
const dbFile = path.join(work, 'demo.db');
const password = crypto.randomBytes(12).toString('hex');
const sql = (text) => execFileSync('sqlite3', ['-cmd', '.timeout 5000', dbFile, text], { stdio: 'pipe' }).toString().trim();

let host, browser;
let failed = false;
const step = (name) => console.log('-- ' + name);
function check(cond, what) {
  if (!cond) throw new Error('check failed: ' + what);
}
const pad = (n) => String(n).padStart(2, '0');
const localText = (d) => d.getFullYear() + '-' + pad(d.getMonth() + 1) + '-' + pad(d.getDate()) + ' ' +
  pad(d.getHours()) + ':' + pad(d.getMinutes()) + ':' + pad(d.getSeconds());

async function openPage() {
  host = await startHost(hostPath, ['--db', dbFile, '--port', '0'], work, { ZN_PASSWORD: password });
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.goto(host.base + '/?t=' + host.token);
  await page.waitForFunction(() => {
    const td = document.querySelector('[data-name="DBGFrm"] tbody tr[data-row] td');
    return td && td.textContent !== '';
  }, null, { timeout: 30000 });
  return page;
}

const gridState = (page) => page.evaluate(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds);
const handled = (page) => page.waitForFunction(() => window.znPage.acked >= window.znPage.seq);
// Waits for the error box, closes it and gives its text.
async function errorBox(page) {
  const box = page.locator('.zn-dialog[data-kind="error"]');
  await box.waitFor({ timeout: 10000 });
  const message = (await box.locator('.zn-dialog-text').textContent()) || '';
  await box.locator('button').first().click();
  await box.waitFor({ state: 'detached', timeout: 10000 });
  await handled(page);
  return message;
}
// Makes the grid row holding `text` current.
async function selectRow(page, text) {
  const row = page.locator('[data-name="DBGFrm"] tbody tr[data-row]', { hasText: text }).first();
  await row.click();
  await handled(page);
}

try {
  browser = await launchBrowser(chromium, browserPath);

  step('start the host on a fresh demo database');
  let page = await openPage();

  step('save a new incapacity without its number: the module refuses it');
  await page.locator('[data-nav="insert"]').click();
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds === 'insert');
  const employee = page.locator('[data-name="DBECodEmpl"]');
  await employee.click();
  await employee.fill('1001');
  await page.keyboard.press('Tab');
  await handled(page);
  await page.locator('[data-nav="post"]').click();
  const refusal = await errorBox(page);
  check(refusal === 'Falta el Número de la Incapacidad', 'the message names the missing number: ' + refusal);
  check((await gridState(page)) === 'insert', 'the record is still being inserted');
  await page.locator('[data-nav="cancel"]').click();
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds === 'browse');

  step("edit an incapacity's observations: stored as a modification with the server's time");
  await selectRow(page, 'INC-0001');
  const tab = page.locator('[data-name="PcObservaciones"] .zn-tabbar button[data-tab="TsObsErva"]');
  if (await tab.count()) {
    await tab.click();
    await handled(page);
  }
  const obs = page.locator('[data-name="DBEobs_erva"]');
  await obs.click();
  await obs.fill('REVISADA EN LA PAGINA');
  await page.keyboard.press('Tab');
  await handled(page);
  const before = localText(new Date(Date.now() - 1500));
  await page.locator('[data-nav="post"]').click();
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds === 'browse',
                             null, { timeout: 10000 });
  await handled(page);
  const after = localText(new Date(Date.now() + 1500));
  const [esta, hora, texto] = sql("SELECT ACT_ESTA || '|' || ACT_HORA || '|' || OBS_ERVA FROM NM_INCAP WHERE NUM_RESO = 'INC-0001'").split('|');
  check(texto === 'REVISADA EN LA PAGINA', 'the observations are stored: ' + texto);
  check(esta === 'M', 'the edit is stored as a modification: ' + esta);
  check(hora >= before && hora <= after, "the audit time is the server's now: " + hora + ' in ' + before + ' .. ' + after);

  // The page keeps the rows it fetched: a save, and a refresh after a change made elsewhere,
  // must show the stored rows, not the ones held since.
  step('the grid shows the saved row, and a refresh the rows changed elsewhere');
  const rowText = (num) => page.evaluate((num) => {
    const tr = [...document.querySelectorAll('[data-name="DBGFrm"] tbody tr[data-row]')]
      .find((r) => r.textContent.includes(num));
    return tr ? tr.textContent : '';
  }, num);
  await page.waitForFunction(() => [...document.querySelectorAll('[data-name="DBGFrm"] tbody tr[data-row]')]
    .some((r) => r.textContent.includes('INC-0001') && r.textContent.includes('REVISADA EN LA PAGINA')), null, { timeout: 10000 });
  check(!(await rowText('INC-0003')).includes('CAMBIADA FUERA'), 'the other row is as stored');
  sql("UPDATE NM_INCAP SET OBS_ERVA = 'CAMBIADA FUERA' WHERE NUM_RESO = 'INC-0003'");
  await page.locator('[data-nav="refresh"]').click();
  await handled(page);
  await page.waitForFunction(() => [...document.querySelectorAll('[data-name="DBGFrm"] tbody tr[data-row]')]
    .some((r) => r.textContent.includes('INC-0003') && r.textContent.includes('CAMBIADA FUERA')), null, { timeout: 10000 });
  check((await rowText('INC-0001')).includes('REVISADA EN LA PAGINA'), 'the saved row keeps its observations');
  await page.close();
  check((await host.stop()) === 0, 'the host ends cleanly');
  host = null;

  step('a user who is employee 1004 may not move his own incapacities');
  sql("UPDATE GN_PSEGU SET PER_MOUS = 'S'; UPDATE GN_USUAR SET COD_EMPL = 1004 WHERE COD_USUA = 'ADMIN'");
  page = await openPage();
  const info = async () => (await page.locator('[data-name="DBGFrm"] .zn-grid-info').textContent()) || '';
  await selectRow(page, 'INC-0007');
  const count = await info();
  await page.locator('[data-nav="delete"]').click();
  const confirm = page.locator('.zn-dialog[data-type="message"]');
  await confirm.waitFor({ timeout: 10000 });
  await confirm.locator('button[data-result="6"]').click();  // Yes, delete
  const denial = await errorBox(page);
  check(denial === 'Usuario no tiene permiso para realizar este movimiento.', 'the deletion is refused: ' + denial);
  check((await info()) === count, 'the list keeps its rows');
  check((await page.locator('[data-name="DBGFrm"] tbody').textContent()).includes('INC-0007'), 'the row is still shown');
  check(sql("SELECT COUNT(*) FROM NM_INCAP WHERE NUM_RESO = 'INC-0007'") === '1', 'the row is still stored');
  await page.close();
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
