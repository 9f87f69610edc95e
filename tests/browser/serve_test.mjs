// The workbench in a real browser: `yammo serve` on a recording of loud and soft tones, its page opened
// in headless Chromium; a change of the threshold's slider must redraw the report with the new word
// count, and the save must write the output, its JSON and labels beside the recording.
//
//   node tests/browser/serve_test.mjs YAMMO_BINARY [SCREENSHOT.png]
//
// Exits 77 (skipped) without Chromium or web/node_modules, unless YAMMO_REQUIRE_BROWSER is set.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const web = path.join(here, '..', '..', 'web');
const chromium = ['/usr/bin/chromium', '/usr/bin/chromium-browser'].find((p) => fs.existsSync(p));
const [yammoGiven, screenshot] = process.argv.slice(2);
const yammo = yammoGiven && path.resolve(yammoGiven);

function skip(why) {
  if (process.env.YAMMO_REQUIRE_BROWSER) {
    console.error('serve_test: ' + why + ', and YAMMO_REQUIRE_BROWSER is set');
    process.exit(1);
  }
  console.log('serve_test: skipped: ' + why);
  process.exit(77);
}

function check(ok, what) {
  if (!ok) {
    throw new Error(what);
  }
  console.log('ok: ' + what);
}

// Eight tones of 0.4 s, loud and soft in turn, 0.25 s apart, as a 16-bit stereo WAV at 44.1 kHz.
function toneWav() {
  const rate = 44100;
  const values = [];
  const silence = () => { for (let i = 0; i < rate / 4; ++i) values.push(0); };
  silence();
  for (let k = 0; k < 8; ++k) {
    const amplitude = k % 2 === 0 ? 16000 : 2500;
    for (let i = 0; i < rate * 0.4; ++i) {
      values.push(Math.round(amplitude * Math.sin((2 * Math.PI * (300 + 60 * k) * i) / rate)));
    }
    silence();
  }
  const data = Buffer.alloc(values.length * 4);
  values.forEach((v, i) => { data.writeInt16LE(v, 4 * i); data.writeInt16LE(v, 4 * i + 2); });
  const head = Buffer.alloc(44);
  head.write('RIFF', 0);
  head.writeUInt32LE(36 + data.length, 4);
  head.write('WAVEfmt ', 8);
  head.writeUInt32LE(16, 16);
  head.writeUInt16LE(1, 20);
  head.writeUInt16LE(2, 22);
  head.writeUInt32LE(rate, 24);
  head.writeUInt32LE(rate * 4, 28);
  head.writeUInt16LE(4, 32);
  head.writeUInt16LE(16, 34);
  head.write('data', 36);
  head.writeUInt32LE(data.length, 40);
  return Buffer.concat([head, data]);
}

// Starts the workbench and resolves with its address, read from what it prints.
function startServe(dir) {
  const child = spawn(yammo, ['serve', '-t', '1500', '-s', '4', '--seed', '3', 'tones.wav'], {
    cwd: dir, stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('yammo serve printed no address')), 30000);
    child.stdout.on('data', (bytes) => {
      text += bytes;
      const found = text.match(/http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{32}/);
      if (found) {
        clearTimeout(timer);
        resolve({ child, address: found[0] });
      }
    });
    child.on('exit', (code) => reject(new Error('yammo serve ended with ' + code)));
  });
}

async function main() {
  if (!yammo) {
    console.error('usage: serve_test.mjs YAMMO_BINARY [SCREENSHOT.png]');
    process.exit(2);
  }
  if (!chromium) skip('no Chromium');
  if (!fs.existsSync(path.join(web, 'node_modules', 'puppeteer-core'))) skip('no web/node_modules (scripts/deps)');
  const puppeteer = createRequire(path.join(web, 'package.json'))('puppeteer-core');

  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'yammo-serve-'));
  fs.writeFileSync(path.join(dir, 'tones.wav'), toneWav());
  const { child, address } = await startServe(dir);
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 900 });
    await page.goto(address, { waitUntil: 'load' });
    await page.waitForFunction(() => document.body.dataset.shown === '1', { timeout: 20000 });
    check(await page.$eval('body', (b) => b.dataset.words) === '8', 'the page opens on 8 words at threshold 1500');
    // The report's summary: "words" and their count, however the page lays the figure out.
    const reportWords = () => page.frames()[1].evaluate(() => document.body.innerText.match(/\bwords\s*:?\s*(\d+)/)?.[1]);
    check(await reportWords() === '8', 'the report below says 8 words');

    // A word of the report plays from the server: the media element asks /audio/input for its bytes.
    const report = page.frames()[1];
    const word = (await report.$$('[data-start]'))[2];
    const from = await word.evaluate((e) => Number(e.dataset.start));
    await word.click();
    await report.waitForFunction(() => [...document.querySelectorAll('audio, video')].some((m) => m.currentTime > 0),
                                 { timeout: 20000 });
    const playing = await report.evaluate(() => [...document.querySelectorAll('audio, video')]
      .map((m) => ({ src: m.currentSrc, at: m.currentTime })).find((m) => m.at > 0));
    check(playing.src.includes('/audio/input?token=') && playing.at >= from - 0.02,
          'a click on a word plays it from the server, from ' + from + ' s');

    // The slider moved as a hand would leave it: its value, then the change.
    const started = Date.now();
    await page.$eval('input[name=threshold]', (slider) => {
      slider.value = '5000';
      slider.dispatchEvent(new Event('input', { bubbles: true }));
      slider.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await page.waitForFunction(() => document.body.dataset.shown === '2', { timeout: 20000 });
    console.log('redrawn in ' + (Date.now() - started) + ' ms');
    check(await page.$eval('body', (b) => b.dataset.words) === '4', 'threshold 5000 keeps the 4 loud tones');
    check(await page.$eval('#threshold-shown', (o) => o.textContent) === '5000', 'the slider shows 5000');
    check(await reportWords() === '4', 'the report is drawn anew with 4 words');
    check(page.frames()[1].url().includes('v=2'), 'the report is the second run\'s');

    await page.click('#save');
    await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('wrote'),
                               { timeout: 20000 });
    for (const name of ['tones_out.wav', 'tones_out.json', 'tones_out_labels.txt']) {
      check(fs.existsSync(path.join(dir, name)), 'the save wrote ' + name);
    }
    const saved = JSON.parse(fs.readFileSync(path.join(dir, 'tones_out.json'), 'utf8'));
    check(saved.words.length === 4 && saved.settings.threshold === 5000, 'the saved JSON is the run shown');
    if (screenshot) {
      await page.screenshot({ path: screenshot });
      console.log('wrote ' + screenshot);
    }
  } finally {
    await browser.close();
    child.kill('SIGTERM');
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().then(() => console.log('passed'), (e) => {
  console.error('serve_test: ' + e.message);
  process.exit(1);
});
