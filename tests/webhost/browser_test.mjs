// Browser test of the web host: starts znmincap on a fresh demo database, drives the page with
// the system's Chromium through playwright-core and checks what a person sees and does.
//
//   node tests/webhost/browser_test.mjs --host build/webhost/znmincap --work DIR --artifacts DIR
//
// Exits 0 on success, 1 on a failure, 77 when no browser or no playwright-core is available.
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { startHost, launchBrowser, requireBrowser, arg } from './host_harness.mjs';

const hostPath = path.resolve(arg('--host', 'build/webhost/znmincap'));
const work = arg('--work', '/tmp/znmincap-browser-test');
const artifacts = arg('--artifacts', path.join(work, 'artifacts'));
const library = arg('--library') && path.resolve(arg('--library'));
const demoTool = arg('--demo') && path.resolve(arg('--demo'));  // zn-demo, seeds a PostgreSQL database  // the module library, when not the one beside the program

const { chromium, browserPath } = await requireBrowser();

fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });
fs.mkdirSync(artifacts, { recursive: true });

let host, browser;
let failed = false;
const step = (name) => console.log('-- ' + name);
function check(cond, what) {
  if (!cond) throw new Error('check failed: ' + what);
}

// A database of its own on the test server, seeded by zn-demo; the host logs in with the
// password taken from ZN_PASSWORD and shows the list.
async function postgresLeg(browser) {
  const name = 'znweb_' + process.pid;
  const admin = process.env.ZN_PG_CONNINFO.replace(/dbname=\S+/, 'dbname=postgres');
  const conninfo = process.env.ZN_PG_CONNINFO.replace(/dbname=\S+/, 'dbname=' + name);
  const psql = (sql) => execFileSync('psql', [admin, '-qtAc', sql], { stdio: 'pipe' });
  psql('DROP DATABASE IF EXISTS ' + name);
  psql('CREATE DATABASE ' + name);
  let pgHost = null;
  try {
    const password = crypto.randomBytes(12).toString('hex');
    execFileSync(demoTool, ['--pg', conninfo], { cwd: work, env: Object.assign({}, process.env, { ZN_DEMO_PASSWORD: password }), stdio: 'pipe' });
    pgHost = await startHost(hostPath, ['--pg', conninfo, '--user', 'ADMIN', '--port', '0'].concat(library ? ['--library', library] : []),
                             work, { ZN_PASSWORD: password });
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    await page.goto(pgHost.base + '/?t=' + pgHost.token);
    await page.waitForFunction(() => {
      const td = document.querySelector('[data-name="DBGFrm"] tbody tr[data-row] td');
      return td && td.textContent !== '';
    }, null, { timeout: 30000 });
    const text = await page.locator('[data-name="DBGFrm"] tbody').textContent();
    check(/INC-0001/.test(text), 'the PostgreSQL list shows the incapacities');
    check(!(await page.content()).includes(password) && !pgHost.output().includes(password),
          'the password is neither printed nor in the page');
    await page.close();
    const code = await pgHost.stop();
    check(code === 0, 'the PostgreSQL host ends cleanly (exit ' + code + '):\n' + pgHost.output());
    pgHost = null;
  } finally {
    if (pgHost) await pgHost.stop().catch(() => {});
    psql('DROP DATABASE IF EXISTS ' + name + ' WITH (FORCE)');
  }
}

try {
  step('start the host on a fresh demo database');
  const hostArgs = ['--db', path.join(work, 'demo.db'), '--port', '0'];
  if (library) hostArgs.push('--library', library);
  host = await startHost(hostPath, hostArgs, work);
  check(fs.existsSync(path.join(work, 'demo.db')), 'the demo database was created');
  check(!host.output().includes(fs.readFileSync(path.join(work, 'demo.db.password'), 'utf8').trim()),
        'the password is not printed');

  step('a wrong or missing token is refused');
  for (const p of ['/?t=' + '0'.repeat(32), '/', '/api/state?since=0&wait=0',
                   '/api/rows?id=1&t=' + host.token.replace(/./, (c) => (c === 'a' ? 'b' : 'a'))]) {
    const r = await fetch(host.base + p);
    check(r.status === 403, p + ' gives 403 (got ' + r.status + ')');
    check((await r.text()) === '', p + ' gives an empty body');
  }

  browser = await launchBrowser(chromium, browserPath);
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  const url = host.base + '/?t=' + host.token;
  await page.goto(url);

  const grid = page.locator('[data-name="DBGFrm"]');
  step('see the incapacity list');
  await page.waitForFunction(() => {
    const g = document.querySelector('[data-name="DBGFrm"]');
    return g && g.querySelectorAll('tbody tr[data-row]').length > 0 &&
           g.querySelector('tbody tr[data-row] td') && g.querySelector('tbody tr[data-row] td').textContent !== '';
  }, null, { timeout: 30000 });
  const headers = await grid.locator('thead th').allTextContents();
  check(headers.length >= 20, 'the grid shows its columns (' + headers.length + ')');
  const firstRows = await grid.locator('tbody tr[data-row]').allTextContents();
  check(firstRows.some((t) => /INC-0001/.test(t)) && firstRows.some((t) => /1001/.test(t)),
        'rows of company 1 show its incapacities');
  step("the list shows the employees' names and the entities' names");
  const rowText = (re) => firstRows.find((t) => re.test(t)) || '';
  for (const [number, names] of [['INC-0001', ['Ana María', 'Gómez Restrepo', 'E-1001', 'Incapacidad general', 'EPS Vida Plena', 'Clínica Central']],
                                 ['AT-2025-001', ['Carlos', 'Pérez Londoño', 'Accidente de trabajo', 'ARL Protección Laboral']],
                                 ['LM-2025-001', ['Luisa Fernanda', 'Martínez Ríos', 'EPS Salud Andina']]]) {
    const t = rowText(new RegExp(number));
    for (const name of names) check(t.includes(name), 'the row of ' + number + ' shows ' + name + ': ' + t);
  }
  const info = async () => (await grid.locator('.zn-grid-info').textContent()) || '';
  const count1 = Number((await info()).match(/(\d+) registros/)[1]);
  check(count1 > 0, 'the grid counts its rows');
  const secret = fs.readFileSync(path.join(work, 'demo.db.password'), 'utf8').trim();
  check(!(await page.content()).includes(secret), 'the page holds no password');

  step('move through the grid');
  const currentRow = async () => page.evaluate(() => {
    const g = window.znPage.nodes;
    for (const n of g.values()) if (n.n === 'DBGFrm') return n.rn;
    return null;
  });
  check((await currentRow()) === 0, 'the first record is current');
  await page.locator('[data-nav="next"]').click();
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').rn === 1);
  await page.locator('[data-nav="last"]').click();
  await page.waitForFunction((c) => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').rn === c - 1, count1);
  await grid.locator('tbody tr[data-row="0"]').click();
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').rn === 0);
  check(await grid.locator('tbody tr.zn-current[data-row="0"]').count() === 1, 'the clicked row is current');
  await page.keyboard.press('ArrowDown');
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').rn === 1);
  check(await page.evaluate(() => window.znPage.meta.focus === [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').id),
        'the grid holds the focus');

  await page.screenshot({ path: path.join(artifacts, 'webhost-main.png'), fullPage: true });

  step('choose a tab');
  const tabs = page.locator('[data-name="PcObservaciones"] .zn-tabbar button');
  check((await tabs.count()) >= 2, 'the observations have their tabs');
  const tabName = await tabs.nth(1).getAttribute('data-tab');
  await tabs.nth(1).click();
  await page.waitForFunction((t) => {
    const pc = [...window.znPage.nodes.values()].find((n) => n.n === 'PcObservaciones');
    return window.znPage.nodes.get(pc.ap).n === t;
  }, tabName);
  check(await page.locator('[data-name="' + tabName + '"]').isVisible(), 'the chosen sheet shows');

  // The record rules of the module, through the page: the employee code is written to the
  // record when the edit is left with the Tab key, and the module's validation answers.
  const gridNode = () => page.evaluate(() => {
    const g = [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm');
    return { ds: g.ds, cols: g.cols.map((c) => c.f), cur: g.cur || [] };
  });
  const recordValue = async (field) => {
    const g = await gridNode();
    return g.cur[g.cols.indexOf(field)];
  };
  const handled = () => page.waitForFunction(() => window.znPage.acked >= window.znPage.seq);
  const focusedName = () => page.evaluate(() => document.activeElement && document.activeElement.dataset.name);
  // Keys `text` into the edit named `name`, leaves it with the Tab key, waits for the error box,
  // closes it and gives its text.
  const errorBoxFor = async (name, text) => {
    const edit = page.locator('[data-name="' + name + '"]');
    await edit.click();
    await edit.fill(text);
    await page.keyboard.press('Tab');
    const box = page.locator('.zn-dialog[data-kind="error"]');
    await box.waitFor({ timeout: 10000 });
    const message = (await box.locator('.zn-dialog-text').textContent()) || '';
    await box.locator('button').first().click();
    await box.waitFor({ state: 'detached', timeout: 10000 });
    await handled();
    return message;
  };

  step('insert a record and key an unknown employee: the module refuses it');
  await page.locator('[data-nav="insert"]').click();
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds === 'insert');
  const employee = page.locator('[data-name="DBECodEmpl"]');
  const refusalText = await errorBoxFor('DBECodEmpl', '999999');
  check(refusalText === 'La Identificación [999999] ... No Existe.', "the module's message shows: " + refusalText);
  check((await focusedName()) === 'DBECodEmpl', 'the focus stays on the refused employee (' + (await focusedName()) + ')');
  check((await recordValue('cod_empl')) === '', 'the refused employee is not in the record');
  check((await gridNode()).ds === 'insert', 'the record is still being inserted');

  step("key an employee with several contracts: answer the module's question");
  // Employee 1008 holds two active contracts, C-1008 and C-1108.
  const contracts = ['C-1008', 'C-1108'];
  const question = page.locator('.zn-dialog[data-type="message"]');
  // Keys the code and leaves the edit; true when the module asked (the event waits for the
  // answer), false when it was handled without a question.
  const keyEmployee = async (code) => {
    await employee.fill(code);
    await page.keyboard.press('Tab');
    await page.waitForFunction(() => document.querySelector('.zn-dialog') || window.znPage.acked >= window.znPage.seq,
                               null, { timeout: 10000 });
    return (await question.count()) > 0;
  };
  check(await keyEmployee('1008'), 'the module asks about the several contracts');
  const text = (await question.locator('.zn-dialog-text').textContent()) || '';
  check(/El Empleado tiene varios Contratos/.test(text), 'the question names the contracts: ' + text);
  check(await question.locator('button').count() === 2, 'the question offers two answers');
  await question.locator('button[data-result="7"]').click();  // No
  await question.waitFor({ state: 'detached', timeout: 10000 });
  await handled();
  check((await recordValue('cod_empl')) === '' && (await recordValue('nro_cont')) === '',
        'answering No leaves the record without employee and contract');
  check((await employee.inputValue()) === '', 'the employee edit is emptied');
  check((await gridNode()).ds === 'insert', 'the record is still being inserted');

  // Keyed again from an empty edit, so that the page sends the code as a new text.
  await employee.click();
  await employee.fill('');
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBECodEmpl').t === '');
  check(await keyEmployee('1008'), 'the module asks again');
  await question.locator('button[data-result="6"]').click();  // Yes
  await question.waitFor({ state: 'detached', timeout: 10000 });
  await handled();
  check((await recordValue('cod_empl')) === '1008', 'answering Yes keeps the employee');
  check(contracts.includes(await recordValue('nro_cont')), 'and takes one of her contracts: ' + (await recordValue('nro_cont')));
  await page.locator('[data-nav="cancel"]').click();
  await page.waitForFunction(() => [...window.znPage.nodes.values()].find((n) => n.n === 'DBGFrm').ds === 'browse');

  step('switch company');
  const combo = page.locator('[data-name="cmbEmpresa"]');
  const options = await combo.locator('option').allTextContents();
  check(options.length >= 2, 'the company combo lists the companies');
  const target = options.find((o) => /Litoral/.test(o)) || options[1];
  await combo.selectOption({ label: target });
  await page.waitForFunction(() => {
    const g = document.querySelector('[data-name="DBGFrm"]');
    const t = g && g.querySelector('tbody').textContent;
    return t && /2001/.test(t) && !/INC-0001/.test(t);
  }, null, { timeout: 20000 });
  check(!/\b1001\b/.test(await grid.locator('tbody').textContent()), 'rows of company 1 are gone');
  check(/Diego/.test(await grid.locator('tbody').textContent()) && /Andrade Mora/.test(await grid.locator('tbody').textContent()),
        "the new company's employees are named");

  step("answer the navigator's Yes/No question");
  await page.locator('[data-nav="delete"]').click();
  const confirm = page.locator('.zn-dialog[data-type="message"]');
  await confirm.waitFor({ timeout: 10000 });
  check(await confirm.locator('button').count() === 2, 'the question offers two answers');
  const before = await info();
  await confirm.locator('button', { hasText: 'No' }).click();
  await confirm.waitFor({ state: 'detached', timeout: 10000 });
  await page.waitForFunction(() => window.znPage.acked >= window.znPage.seq);
  check((await info()) === before, 'answering No deletes nothing');

  step('see an error box for a value the field refuses');
  const days = page.locator('[data-name="DBEnum_dias"]');
  const message = await errorBoxFor('DBEnum_dias', 'abc');
  check(message.length > 0, 'the error box shows the message');
  console.log('   error box: ' + message);
  const focusName = await focusedName();
  check(focusName === 'DBEnum_dias', 'the focus stays in the refused edit (' + focusName + ')');
  await days.fill('');
  await page.locator('[data-nav="cancel"]').click();
  await page.waitForFunction(() => window.znPage.acked >= window.znPage.seq);

  step('resize the browser window');
  const formSize = () => page.evaluate(() => {
    const n = window.znPage.nodes.get(window.znPage.meta.roots[0]);
    return n.w + 'x' + n.h;
  });
  await page.setViewportSize({ width: 1200, height: 800 });
  await page.waitForFunction(() => {
    const n = window.znPage.nodes.get(window.znPage.meta.roots[0]);
    return n.w === 1200 && n.h === 800;
  }, null, { timeout: 10000 }).catch(async () => { throw new Error('the form follows the window: ' + await formSize()); });
  await page.setViewportSize({ width: 1200, height: 700 });
  await page.waitForFunction(() => window.znPage.nodes.get(window.znPage.meta.roots[0]).h === 700, null, { timeout: 10000 });

  if (process.env.ZN_PG_CONNINFO && demoTool) {
    step('the same module on PostgreSQL, the password from the environment');
    await postgresLeg(browser);
  } else {
    console.log('   (PostgreSQL leg skipped: no ZN_PG_CONNINFO or no zn-demo)');
  }

  check(errors.length === 0, 'no script errors in the page: ' + errors.join('; '));
  step('stop the host');
  await browser.close();
  browser = null;
  const code = await host.stop();
  check(code === 0, 'the host ends cleanly on SIGTERM (exit ' + code + ')');
  check(/terminado/.test(host.output()), 'the host unloaded the module');

  step('a module that cannot be loaded is reported in the page');
  host = await startHost(hostPath, ['--db', path.join(work, 'demo.db'), '--port', '0', '--library',
                                    path.join(work, 'missing', 'libznmincap.so')], work);
  let meta = {};
  for (let i = 0; i < 50 && meta.status !== 'error'; ++i) {
    const r = await fetch(host.base + '/api/state?since=0&wait=200', { headers: { 'X-ZN-Token': host.token } });
    meta = (await r.json()).meta;
  }
  check(meta.status === 'error' && /libznmincap/.test(meta.error), 'the page hears why: ' + JSON.stringify(meta));
  check((await host.stop()) === 0, 'the host still ends cleanly');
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
