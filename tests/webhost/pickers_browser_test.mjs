// Browser test of the main screen's pickers: on a fresh demo database, a person picks an employee
// through the lookup dialog after filtering it by example, picks dates with the date buttons
// (typed as dd/mm/yyyy and from the calendar), and opens every picker button of the record.
//
//   node tests/webhost/pickers_browser_test.mjs --host build/webhost/znmincap --work DIR
//
// Exits 0 on success, 1 on a failure, 77 when no browser or no playwright-core is available.
import fs from 'node:fs';
import path from 'node:path';
import { startHost, launchBrowser, requireBrowser, arg } from './host_harness.mjs';

const hostPath = path.resolve(arg('--host', 'build/webhost/znmincap'));
const work = path.resolve(arg('--work', '/tmp/znmincap-pickers-test'));
const library = arg('--library') && path.resolve(arg('--library'));

const { chromium, browserPath } = await requireBrowser();
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });

const check = (cond, what) => { if (!cond) throw new Error('check failed: ' + what); };
const step = (name) => console.log('-- ' + name);
let host, browser, page, failed = false;
try {
  const args = ['--db', path.join(work, 'demo.db'), '--port', '0'];
  if (library) args.push('--library', library);
  host = await startHost(hostPath, args, work);
  browser = await launchBrowser(chromium, browserPath);
  page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(host.base + '/?t=' + host.token);
  const idle = () => page.waitForFunction(() => window.znPage.acked >= window.znPage.seq);
  await page.waitForFunction(() => {
    const td = document.querySelector('[data-name="DBGFrm"] tbody tr[data-row] td');
    return td && td.textContent !== '';
  }, null, { timeout: 30000 });

  const main = page.locator('.zn-form').first();
  const field = (name) => main.locator('[data-name="' + name + '"]');
  const value = async (name) => field(name).inputValue();
  const captura = page.locator('.zn-modal-form[data-name="Captura"]');
  const qbe = page.locator('.zn-dialog[data-type="qbe"]');
  const message = page.locator('.zn-dialog[data-type="message"]');
  const captureRow = (text) => captura.locator('[data-name="DBGrid1"] tbody tr[data-row]', { hasText: text }).first();
  // Opens a picker: answers its query by example with no condition when it comes first, and
  // waits for the lookup dialog.
  async function open(name) {
    await field(name).click();
    await Promise.race([qbe.waitFor(), captura.waitFor()]);
    if (await qbe.count()) {
      await qbe.locator('button', { hasText: 'Aceptar' }).click();
      await captura.waitFor();
    }
  }
  async function cancel() {
    await captura.locator('[data-name="BitBtn2"]').click();
    await captura.waitFor({ state: 'detached' });
    await idle();
  }

  step('a new record');
  await main.locator('[data-name="ZNvgdrFrm"] button[data-nav="insert"]').click();
  await page.waitForFunction(() => /nuevo registro/.test(document.querySelector('[data-name="DBGFrm"] .zn-grid-info').textContent));

  step('pick an employee through the dialog with a filter');
  await field('ZPField1').click();
  await qbe.waitFor();
  const surname = qbe.locator('tr[data-field="APE_EMPL" i]');
  check(await surname.count() === 1, 'the filter offers the surname');
  check((await surname.locator('label').textContent()) === 'Apellidos', 'the field shows its title');
  check((await surname.locator('select').inputValue()) === 'contiene', 'a text field starts with "contiene"');
  const numberOps = await qbe.locator('tr[data-field="COD_EMPL" i] select option').allTextContents();
  check(!numberOps.includes('contiene') && numberOps.includes('entre'), 'a number takes comparisons, not "contiene"');
  await surname.locator('input.zn-qbe-v').fill('rez');
  await page.keyboard.press('Enter');
  await captura.waitFor();
  await page.waitForFunction(() => {
    const rows = document.querySelectorAll('.zn-modal-form[data-name="Captura"] [data-name="DBGrid1"] tbody tr[data-row]');
    return rows.length === 1 && /1002/.test(rows[0].textContent);
  });
  await captureRow('1002').locator('td').first().dblclick();
  await captura.waitFor({ state: 'detached' });
  await idle();
  check((await value('DBECodEmpl')) === '1002', 'the employee is in the record: ' + await value('DBECodEmpl'));
  check((await value('DBEdtNroCont')) === 'C-1002', 'and the contract');
  check((await value('DBEdit15')) === 'Pérez Londoño', 'and the surname');

  step('a filter value of the wrong kind is shown and the filter comes back');
  await field('ZPField1').click();
  await qbe.waitFor();
  await qbe.locator('tr[data-field="COD_EMPL" i] input.zn-qbe-v').fill('10x');
  await qbe.locator('button', { hasText: 'Aceptar' }).click();
  await message.waitFor();
  check(/Valor no valido/.test(await message.textContent()), 'the refusal names the value');
  await message.locator('button').first().click();
  await qbe.waitFor();
  check((await qbe.locator('tr[data-field="COD_EMPL" i] input.zn-qbe-v').inputValue()) === '10x', 'what was typed stays');
  await page.keyboard.press('Escape');
  await captura.waitFor();
  await cancel();

  // The start date asks for the concept first.
  step('the concept picker: an accident concept');
  await open('ZPFldCod_conc');
  await captureRow('105').locator('td').first().dblclick();
  await captura.waitFor({ state: 'detached' });
  await idle();
  check((await value('DBEcod_conc')) === '105', 'the concept is in the record');

  step('pick a date with the date button');
  const date = page.locator('.zn-dialog[data-type="date"]');
  await field('ZsFecha1').click();
  await date.waitFor();
  check((await date.locator('.zn-title').textContent()) === 'Fecha Desde', 'the dialog names its field');
  check(/^\d{2}\/\d{2}\/\d{4}$/.test(await date.locator('input').inputValue()), 'the date shows as dd/mm/yyyy');
  await date.locator('input').fill('20/03/2025');
  check((await date.locator('.zn-cal-title').textContent()) === 'marzo 2025', 'the calendar follows the typed date');
  await page.keyboard.press('Enter');
  await date.waitFor({ state: 'detached' });
  await idle();
  check((await value('DBEfec_desd')).startsWith('20/03/2025'), 'the start date is in the record: ' + await value('DBEfec_desd'));
  // The end from the calendar: the next month, its 5th (the payment date's button is locked
  // for this company).
  await field('ZsFecha2').click();
  await date.waitFor();
  await date.locator('input').fill('10/03/2025');
  await date.locator('button[title="Mes siguiente"]').click();
  await date.locator('button.zn-cal-day[data-date="2025-04-05"]').click();
  check((await date.locator('input').inputValue()) === '05/04/2025', 'a day of the calendar goes into the field');
  await date.locator('button', { hasText: 'Aceptar' }).click();
  await date.waitFor({ state: 'detached' });
  await idle();
  check((await value('DBEfec_hast')).startsWith('05/04/2025'), 'the end date is in the record: ' + await value('DBEfec_hast'));
  // A date that does not exist is refused in the dialog.
  await field('ZsFecha2').click();
  await date.waitFor();
  await date.locator('input').fill('31/02/2025');
  await page.keyboard.press('Enter');
  check(await date.locator('.zn-date-error').isVisible(), 'an impossible date is refused');
  await page.keyboard.press('Escape');
  await date.waitFor({ state: 'detached' });

  step('the health provider by incremental search and the keyboard');
  await open('ZPFldCodCoip');
  await captureRow('IPS002').waitFor();
  await captura.locator('[data-name="edtBusqueda"]').click();
  await page.keyboard.type('ips002');
  await page.waitForFunction(() => {
    const tr = document.querySelector('.zn-modal-form[data-name="Captura"] [data-name="DBGrid1"] tbody tr.zn-current');
    return tr && /IPS002/.test(tr.textContent);
  });
  await page.keyboard.press('Enter');
  await captura.waitFor({ state: 'detached' });
  await idle();
  check((await value('DBEdtcod_coip')) === 'IPS002', 'the provider is in the record: ' + await value('DBEdtcod_coip'));

  step('the diagnosis picker: the fracture of the accident');
  await open('ZPField2');
  await captureRow('S62').locator('td').first().dblclick();
  await captura.waitFor({ state: 'detached' });
  await idle();
  check((await value('DBECOD_DIAR')) === 'S62', 'the diagnosis is in the record: ' + await value('DBECOD_DIAR'));
  await field('DBEnum_dias').fill('5');
  await page.keyboard.press('Tab');
  await idle();
  check((await value('DBEfec_hast')).startsWith('24/03/2025'), 'five days end on 24 March: ' + await value('DBEfec_hast'));

  step('every other picker of the record opens its list');
  for (const [name, expect] of [['ZPField2', 'M54'], ['ZPFldcod_enti', 'ARL'], ['ZPFldCodCoip', 'IPS001'],
                                ['ZPFldAtep', 'F-1001'], ['ZPFNumIntr', null]]) {
    if (await field(name).isDisabled()) throw new Error(name + ' is disabled');
    await open(name);
    if (expect) await captureRow(expect).waitFor();
    await cancel();
  }

  step('the extension picker, offered by the extension box');
  await field('DBChckBxind_prga').click();
  await idle();
  check(!(await field('ZPNumPror').isDisabled()), 'the checked box offers the extension picker');
  await open('ZPNumPror');
  await captureRow('AT-2025-001').locator('td').first().dblclick();
  await captura.waitFor({ state: 'detached' });
  await idle();
  // The chain took the chosen incapacity: its number and its days plus these five.
  check((await value('DBEnum_inpr')) === 'AT-2025-001', 'the extended number is in the record: ' + await value('DBEnum_inpr'));
  check((await value('DBEnum_diat')) === '15', 'the chain counts 10 + 5 days: ' + await value('DBEnum_diat'));
  await field('DBChckBxind_prga').click();  // no extension after all
  await idle();

  step('the reclassification picker, offered by its box');
  check(await field('ZPFNumIrec').isDisabled(), 'the reclassification picker waits for its box');
  await field('DBChkIndIrec').click();
  await idle();
  check(!(await field('ZPFNumIrec').isDisabled()), 'the checked box offers the reclassification picker');
  await open('ZPFNumIrec');
  await captureRow('AT-2025-001').locator('td').first().dblclick();
  await captura.waitFor({ state: 'detached' });
  await idle();
  check((await value('DBEdtNumIrec')) === 'AT-2025-001', 'the reclassified number is in the record: ' + await value('DBEdtNumIrec'));
  check((await value('DBEnum_dias')) === '10' && (await value('DBEfec_desd')).startsWith('10/03/2025'),
        'its days and dates too: ' + await value('DBEnum_dias') + ' ' + await value('DBEfec_desd'));
  await main.locator('[data-name="ZNvgdrFrm"] button[data-nav="cancel"]').click();
  await idle();

  step('the recovery claim picker on a saved record');
  await main.locator('[data-name="DBGFrm"] tbody tr[data-row]', { hasText: 'INC-0002' }).first().click();
  await idle();
  await open('ZPFNmRecin');
  await captureRow('1').locator('td').first().dblclick();
  await captura.waitFor({ state: 'detached' });
  await message.waitFor();
  check(/Error Asociando Recobro de Incapacidad!!![\s\S]*no Coincide con la Fecha/.test(await message.textContent()),
        'a claim of other dates is refused: ' + await message.textContent());
  await message.locator('button').first().click();
  await idle();

  step('the list filtered by example');
  const listInfo = async () => main.locator('[data-name="DBGFrm"] .zn-grid-info').textContent();
  const before = await listInfo();
  await main.locator('[data-name="DBQbe1"]').click();
  await qbe.waitFor();
  await qbe.locator('tr[data-field="num_reso" i] input.zn-qbe-v').fill('0003');
  await page.keyboard.press('Enter');
  await qbe.waitFor({ state: 'detached' });
  await page.waitForFunction(() => /^1 registros/.test(document.querySelector('[data-name="DBGFrm"] .zn-grid-info').textContent));
  // The count comes with the list's state; its rows are painted when their chunk arrives.
  await page.waitForFunction(() => /INC-0003/.test(document.querySelector('[data-name="DBGFrm"] tbody').textContent),
                             null, { timeout: 10000 }).catch(() => {});
  check(/INC-0003/.test(await main.locator('[data-name="DBGFrm"] tbody').textContent()), 'the list keeps the incapacity asked for');
  await main.locator('[data-name="DBQbe1"]').click();
  await qbe.waitFor();
  await qbe.locator('button', { hasText: 'Limpiar' }).click();
  await page.keyboard.press('Enter');
  await qbe.waitFor({ state: 'detached' });
  await page.waitForFunction((b) => document.querySelector('[data-name="DBGFrm"] .zn-grid-info').textContent.split(' ')[0] === b.split(' ')[0], before);

  check(errors.length === 0, 'no script errors: ' + errors.join('; '));
  await browser.close();
  browser = null;
  check((await host.stop()) === 0, 'the host ends cleanly');
  console.log('PASS');
} catch (e) {
  failed = true;
  console.error('FAIL: ' + (e && e.stack ? e.stack : e));
  if (page) {
    const open = await page.evaluate(() => JSON.stringify(window.znPage.meta.dialogs)).catch(() => '?');
    console.error('dialogs open: ' + open);
  }
  console.error('host output:\n' + (host ? host.output() : ''));
} finally {
  if (browser) await browser.close().catch(() => {});
  if (host) await host.stop().catch(() => {});
}
process.exit(failed ? 1 : 0);
