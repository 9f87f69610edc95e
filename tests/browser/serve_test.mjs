// The workbench in a real browser: `yammo serve` on a recording of loud and soft tones, its page opened
// in headless Chromium. A word of the report plays from the server's recording and a piece from its
// output, each from its own time; no text shows the token; a change of the threshold's slider redraws the
// report with the new word count, whose output then plays; the save writes the output, its JSON and
// labels beside the recording.
//
//   node tests/browser/serve_test.mjs YAMMO_BINARY [SCREENSHOT.png]
//
// Exits 77 (skipped) without Chromium or web/node_modules, unless YAMMO_REQUIRE_BROWSER is set.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { openBrowser, openPage } from './browser.mjs';
import { contrastFailures, stubPlayback } from './page_checks.mjs';

const [yammoGiven, screenshot] = process.argv.slice(2);
const yammo = yammoGiven && path.resolve(yammoGiven);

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

// The report's frame, as the panel last loaded it.
function reportFrame(page) {
  return page.frames().find((f) => f.url().includes('/report?'));
}

// The report's words, counted as the regions of its recording's lane once it is drawn.
async function reportWords(page) {
  return reportFrame(page).evaluate(async () => {
    await window.yammoReport.ready;
    return window.yammoReport.lanes[0].regions.getRegions().filter((r) => r.id[0] === 'w').length;
  });
}

// Clicks the region `id` of the report's lane `lane` where a hand would, scrolled into view first.
async function clickRegion(frame, lane, id) {
  const region = await frame.evaluateHandle(async (laneIndex, regionId) => {
    const l = window.yammoReport.lanes[laneIndex];
    const r = l.regions.getRegions().find((x) => x.id === regionId);
    window.yammoReport.scrollToTime(l, r.start, 0.5);
    await new Promise((resolve) => setTimeout(resolve, 50)); // the plugin appends what scrolled into view
    return r.element;
  }, lane, id);
  await region.click();
}

async function main() {
  if (!yammo) {
    console.error('usage: serve_test.mjs YAMMO_BINARY [SCREENSHOT.png]');
    process.exit(2);
  }
  const browser = await openBrowser({ width: 1280, height: 900 });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'yammo-serve-'));
  fs.writeFileSync(path.join(dir, 'tones.wav'), toneWav());
  const { child, address } = await startServe(dir).catch(async (e) => {
    await browser.close();
    throw e;
  });
  const origin = new URL(address).origin;
  const token = new URL(address).searchParams.get('token');
  try {
    const page = await openPage(browser, address, { allowed: [origin + '/*'] });
    await page.waitForFunction(() => document.body.dataset.shown === '1', { timeout: 20000 });
    check(await page.$eval('body', (b) => b.dataset.words) === '8', 'the page opens on 8 words at threshold 1500');
    check(await reportWords(page) === 8, 'the report below draws 8 words');

    // A word plays from the server's copy of the recording, a piece of the output from the server's
    // output, and its source from the recording again, each from its own time.
    const run = await (await fetch(origin + '/api/analysis?token=' + token)).json();
    const rate = run.input.pair_rate;
    const report = reportFrame(page);
    await stubPlayback(report);
    const played = () => report.evaluate(() => window.played.splice(0));
    const nearly = (a, b) => Math.abs(a - b) <= 0.02;
    const input = origin + '/audio/input?token=' + token;
    const output = origin + '/audio/output?token=' + token;
    await clickRegion(report, 0, 'w2');
    let heard = await played();
    check(heard.length === 1 && heard[0].src === input && nearly(heard[0].at, run.words[2].start_s),
          `a click on the third word plays it from the server's recording at ${run.words[2].start_s} s: ` +
          JSON.stringify(heard));
    const pieces = run.output.pieces.filter((p) => p.kind !== 'silence');
    const piece = Math.min(1, pieces.length - 1);
    await clickRegion(report, 1, 'o' + piece);
    heard = await played();
    check(heard.length === 1 && heard[0].src === output && nearly(heard[0].at, pieces[piece].output_start / rate),
          `a click on a piece plays it from the server's output at ${pieces[piece].output_start / rate} s: ` +
          JSON.stringify(heard));
    await report.click('#info button.source');
    heard = await played();
    check(heard.length === 1 && heard[0].src === input && nearly(heard[0].at, pieces[piece].input_start / rate),
          `its source plays from ${pieces[piece].input_start / rate} s of the recording: ` + JSON.stringify(heard));
    // The token opens the workbench to whoever holds it: no text of the page shows it.
    const visible = (await page.evaluate(() => document.body.innerText)) +
                    (await report.evaluate(() => document.body.innerText));
    check(!visible.includes(token), 'no text of the page shows the token');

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
    check(reportFrame(page).url().includes('v=2'), 'the report is the second run\'s');
    check(await reportWords(page) === 4, 'the report is drawn anew with 4 words');

    // The new run's output really plays: the media element reads its bytes from the server and moves on,
    // and the panel's player, playing till then, stops for it.
    const again = reportFrame(page);
    const rerun = await (await fetch(origin + '/api/analysis?token=' + token)).json();
    const first = rerun.output.pieces.find((p) => p.kind !== 'silence');
    await page.$eval('#output', (m) => m.play());
    await page.waitForFunction(() => document.getElementById('output').currentTime > 0, { timeout: 20000 });
    await clickRegion(again, 1, 'o0');
    await again.waitForFunction(() => {
      const m = document.querySelector('.lane.output audio');
      return m && !m.paused && m.currentTime > 0 && m.readyState >= 2;
    }, { timeout: 20000 });
    const playing = await again.$eval('.lane.output audio', (m) => ({ src: m.currentSrc, at: m.currentTime }));
    check(playing.src === output && playing.at >= first.output_start / rerun.input.pair_rate - 0.02,
          'the new output plays from the server: ' + JSON.stringify(playing));
    await page.waitForFunction(() => document.getElementById('output').paused, { timeout: 20000 });
    check(true, 'the panel\'s player stops when the report plays');
    await page.$eval('#output', (m) => m.play());
    await again.waitForFunction(() => document.querySelector('.lane.output audio').paused, { timeout: 20000 });
    check(true, 'and the report stops when the panel plays');
    await page.$eval('#output', (m) => m.pause());

    await page.click('#save');
    await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('wrote'),
                               { timeout: 20000 });
    for (const name of ['tones_out.wav', 'tones_out.json', 'tones_out_labels.txt']) {
      check(fs.existsSync(path.join(dir, name)), 'the save wrote ' + name);
    }
    const saved = JSON.parse(fs.readFileSync(path.join(dir, 'tones_out.json'), 'utf8'));
    check(saved.words.length === 4 && saved.settings.threshold === 5000, 'the saved JSON is the run shown');
    const failing = [...(await contrastFailures(page)), ...(await contrastFailures(reportFrame(page)))];
    check(failing.length === 0, 'every text of the panel and the report reads: ' + JSON.stringify(failing));
    check(page.problems.length === 0, 'the page reached for nothing else and threw nothing: ' + page.problems.join('; '));
    if (screenshot) {
      await again.evaluate(() => window.scrollTo(0, 0)); // the report as it opens, not where the clicks left it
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
