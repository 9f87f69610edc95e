// The report in a real browser: every word, pause and piece is an element of its lane, the zoom works by
// button, key and wheel, a click plays the right stretch from the right file, the run's warnings are at
// the top, and every text on the page reads on its background (WCAG AA); on a corpus's page a piece's
// source plays from its own recording. The pages reach for nothing but their recordings and output.
//
//     node tests/browser/report_test.mjs YAMMO SCRATCH_DIR
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { check, openBrowser, openPage } from './browser.mjs';
import { contrastFailures, stubPlayback } from './page_checks.mjs';

const [yammo, scratch] = process.argv.slice(2);
rmSync(scratch, { recursive: true, force: true });
mkdirSync(scratch, { recursive: true });

// Tones between quiet gaps, as words and pauses the fixed threshold finds for sure.
function tones(count) {
  const rate = 44100;
  const values = [];
  const gap = (seconds) => {
    for (let i = 0; i < seconds * rate; i++) values.push(1 + (values.length % 1499), 1 + (values.length % 1499));
  };
  gap(0.3);
  const pitches = [150, 250, 400, 600, 900, 1300, 700, 200];
  for (let k = 0; k < count; k++) {
    const n = Math.floor((0.4 + 0.05 * (k % 4)) * rate);
    for (let i = 0; i < n; i++) {
      const v = Math.round(8000 * Math.sin((2 * Math.PI * pitches[k % 8] * i) / rate));
      values.push(v, -v);
    }
    gap(0.1 + 0.04 * (k % 5));
  }
  const data = Buffer.alloc(values.length * 2);
  values.forEach((v, i) => data.writeInt16LE(v, 2 * i));
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(2, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 4, 28);
  header.writeUInt16LE(4, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

writeFileSync(path.join(scratch, 'tones.wav'), tones(8));
// Eight tones leave too few pauses for -p, which warns.
const run = spawnSync(
  yammo,
  ['-q', '-t', '1500', '-s', '8', '-p', '--seed', '5', '--json', 'run.json', '--report', 'report.html', 'tones.wav'],
  { cwd: scratch, encoding: 'utf8' },
);
if (run.status !== 0) {
  console.error(run.stderr);
  process.exit(1);
}
const warned = run.stderr
  .split('\n')
  .filter((line) => line.startsWith('yammo: warning: '))
  .map((line) => line.slice('yammo: warning: '.length));
const record = JSON.parse(readFileSync(path.join(scratch, 'run.json'), 'utf8'));
const url = pathToFileURL(path.join(scratch, 'report.html')).href;
const input = pathToFileURL(path.join(scratch, 'tones.wav')).href;
const output = pathToFileURL(path.join(scratch, 'tones_out.wav')).href;

const browser = await openBrowser();
try {
  const page = await openPage(browser, url, { allowed: [url, input, output] });
  await stubPlayback(page);
  await page.evaluate(() => window.yammoReport.ready);

  // Every word, pause and piece of the record is a region of its lane.
  const counts = await page.evaluate(() =>
    window.yammoReport.lanes.map((lane) => {
      const ids = lane.regions.getRegions().map((r) => r.id[0]);
      return { w: ids.filter((c) => c === 'w').length, p: ids.filter((c) => c === 'p').length, o: ids.filter((c) => c === 'o').length };
    }),
  );
  check(counts.length === 2, `two lanes, not ${counts.length}`);
  check(counts[0].w === record.words.length, `${counts[0].w} word regions for ${record.words.length} words`);
  check(counts[0].p === record.pauses.length, `${counts[0].p} pause regions for ${record.pauses.length} pauses`);
  const rate = record.input.pair_rate;
  const pieces = record.output.pieces.filter((p) => p.kind !== 'silence');
  check(counts[1].o === pieces.length, `${counts[1].o} piece regions for ${pieces.length} pieces`);

  // The warnings, as the run gave them, at the top.
  const shown = await page.$$eval('#warnings li', (items) => items.map((li) => li.textContent));
  check(warned.length > 0, `the fixture warns (stderr: ${run.stderr})`);
  check(JSON.stringify(shown) === JSON.stringify(warned), `warnings shown ${JSON.stringify(shown)}, said ${JSON.stringify(warned)}`);
  const first = await page.evaluate(
    () => (document.querySelector('#warnings').compareDocumentPosition(document.querySelector('#summary')) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0,
  );
  check(first, 'the warnings come before the summary');

  // Zoom: the 10 s button, the keys, the wheel, and back to the whole.
  const inView = () => page.evaluate(() => {
    const lane = window.yammoReport.lanes[0];
    return lane.ws.getWidth() / (lane.zoom || lane.ws.getWidth() / lane.data.duration);
  });
  const whole = await inView();
  check(Math.abs(whole - record.input.seconds) < 0.05 || whole > 8, `the whole recording in view at first (${whole} s)`);
  await page.click('.lane:not(.output) button[data-zoom="in"]');
  const halved = await inView();
  check(Math.abs(halved - whole / 2) < 0.05 * whole, `+ shows half (${halved} s of ${whole} s)`);
  await page.click('.lane:not(.output) button[data-zoom="fit"]');
  await page.hover('#waveform');
  await page.keyboard.press('+');
  await page.keyboard.press('+');
  const quarter = await inView();
  check(Math.abs(quarter - whole / 4) < 0.05 * whole, `two + keys show a quarter (${quarter} s)`);
  await page.keyboard.press('0');
  check(Math.abs((await inView()) - whole) < 0.05 * whole, 'the 0 key shows it whole again');
  const box = await page.$eval('#waveform', (el) => JSON.parse(JSON.stringify(el.getBoundingClientRect())));
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 3);
  await page.mouse.wheel({ deltaY: -300 });
  const wheeled = await inView();
  check(wheeled < whole * 0.6, `the wheel zooms in (${wheeled} s of ${whole} s)`);
  await page.keyboard.press('0');

  // A click on a word plays it from the input, a click on a piece from the output, and its source
  // button plays where it came from, each from the right time.
  const clickRegion = async (lane, id) => {
    const where = await page.evaluate((laneIndex, regionId) => {
      const l = window.yammoReport.lanes[laneIndex];
      const region = l.regions.getRegions().find((r) => r.id === regionId);
      window.yammoReport.scrollToTime(l, region.start, 0.5);
      return { start: region.start, end: region.end };
    }, lane, id);
    await new Promise((resolve) => setTimeout(resolve, 50)); // the plugin appends what scrolled into view
    const rect = await page.evaluate((laneIndex, regionId) => {
      const region = window.yammoReport.lanes[laneIndex].regions.getRegions().find((r) => r.id === regionId);
      region.element.scrollIntoView({ block: 'center', inline: 'nearest' });
      return JSON.parse(JSON.stringify(region.element.getBoundingClientRect()));
    }, lane, id);
    await page.mouse.click(rect.x + rect.width / 2, rect.y + rect.height / 2);
    return where;
  };
  const played = () => page.evaluate(() => window.played.splice(0));
  const nearly = (a, b) => Math.abs(a - b) <= 0.02;
  await page.click('.lane:not(.output) button[data-zoom="10"]');
  const word = Math.floor(record.words.length / 2);
  const w = await clickRegion(0, 'w' + word);
  let heard = await played();
  check(heard.length === 1 && heard[0].src === input, `the word plays from the input: ${JSON.stringify(heard)}`);
  check(heard.length === 1 && nearly(heard[0].at, record.words[word].start_s), `from ${record.words[word].start_s} s: ${JSON.stringify(heard)}`);
  check(nearly(w.end, record.words[word].end_s), `to ${record.words[word].end_s} s (${w.end})`);
  const widths = await page.evaluate(() => {
    const lane = window.yammoReport.lanes[0];
    const shown = lane.regions.getRegions().filter((r) => r.id[0] === 'w' && r.element.isConnected);
    return shown.map((r) => r.element.getBoundingClientRect().width);
  });
  check(widths.length > 0 && Math.min(...widths) >= 8, `words are at least 8 px wide at 10 s: ${widths}`);

  const piece = Math.min(2, pieces.length - 1);
  await clickRegion(1, 'o' + piece);
  heard = await played();
  const outStart = pieces[piece].output_start / rate;
  const sourceStart = pieces[piece].input_start / rate;
  check(heard.length === 1 && heard[0].src === output, `the piece plays from the output: ${JSON.stringify(heard)}`);
  check(heard.length === 1 && nearly(heard[0].at, outStart), `from ${outStart} s: ${JSON.stringify(heard)}`);
  await page.click('#info button.source');
  heard = await played();
  check(heard.length === 1 && heard[0].src === input && nearly(heard[0].at, sourceStart),
    `its source plays from ${sourceStart} s of the input: ${JSON.stringify(heard)}`);

  // Every text reads.
  await page.keyboard.press('0');
  await new Promise((resolve) => setTimeout(resolve, 50));
  const failing = await contrastFailures(page);
  check(failing.length === 0, `texts below 4.5:1: ${JSON.stringify(failing, null, 1)}`);

  check(page.problems.length === 0, page.problems.join('\n'));
  await page.screenshot({ path: path.join(scratch, 'report.png'), fullPage: true });

  // A corpus's page: a piece plays from the output, and its source from its own recording's lane.
  writeFileSync(path.join(scratch, 'more.wav'), tones(12));
  const corpusRun = spawnSync(
    yammo,
    ['-q', '-t', '1500', '-s', '12', '-p', '--seed', '4', '--json', 'corpus.json', '--report', 'corpus.html', '-o', 'corpus.wav', 'tones.wav', 'more.wav'],
    { cwd: scratch, encoding: 'utf8' },
  );
  check(corpusRun.status === 0, corpusRun.stderr);
  const corpus = JSON.parse(readFileSync(path.join(scratch, 'corpus.json'), 'utf8'));
  const files = corpus.inputs.map((i) => pathToFileURL(path.join(scratch, i.file)).href);
  const corpusUrl = pathToFileURL(path.join(scratch, 'corpus.html')).href;
  const corpusOut = pathToFileURL(path.join(scratch, 'corpus.wav')).href;
  const second = await openPage(browser, corpusUrl, { allowed: [corpusUrl, corpusOut, ...files] });
  await stubPlayback(second);
  await second.evaluate(() => window.yammoReport.ready);
  const drawn = corpus.output.pieces.filter((p) => p.kind !== 'silence');
  const fromMore = drawn.findIndex((p) => p.source === 1);
  check(fromMore >= 0, 'a piece comes from the second recording');
  const rect = await second.evaluate((id) => {
    const lane = window.yammoReport.lanes[2];
    const region = lane.regions.getRegions().find((r) => r.id === id);
    window.yammoReport.scrollToTime(lane, region.start, 0.5);
    region.element.scrollIntoView({ block: 'center', inline: 'nearest' });
    return region.element.getBoundingClientRect().toJSON();
  }, 'o' + fromMore);
  await second.mouse.click(rect.x + rect.width / 2, rect.y + rect.height / 2);
  await second.click('#info button.source');
  const both = await second.evaluate(() => window.played.splice(0));
  const chosen = drawn[fromMore];
  check(
    both.length === 2 && both[0].src === corpusOut && nearly(both[0].at, chosen.output_start / rate) &&
      both[1].src === files[1] && nearly(both[1].at, chosen.input_start / rate),
    `the piece from ${chosen.output_start / rate} s of the output, its source from ${chosen.input_start / rate} s of more.wav: ${JSON.stringify(both)}`,
  );
  check(second.problems.length === 0, second.problems.join('\n'));
} finally {
  await browser.close();
}
