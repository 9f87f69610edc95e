'use strict';
// The report's lanes: each a wavesurfer.js waveform drawn from the min/max levels the page carries (never
// from the audio, so an hour opens at once), with its words, pauses or output pieces as regions that play
// when clicked. The page reaches for nothing but the recordings and the output beside it.
(() => {
  const lanes = [];
  const info = document.getElementById('info');
  let active = null; // the lane the keys act on: the one last pointed at

  const levelsOf = (data) =>
    data.levels.map((level) => {
      const decode = (text) => {
        const raw = atob(text);
        const values = new Float32Array(raw.length);
        for (let i = 0; i < raw.length; i++) {
          const v = raw.charCodeAt(i);
          values[i] = (v > 127 ? v - 256 : v) / 128;
        }
        return values;
      };
      return { binsPerSecond: data.rate / level.pairs, highs: decode(level.highs), lows: decode(level.lows) };
    });

  // The coarsest level with a bin for every pixel drawn, the finest when none has.
  const levelFor = (lane, pxPerSec) => {
    const wanted = pxPerSec * (window.devicePixelRatio || 1);
    let chosen = lane.levels[0];
    for (const level of lane.levels) {
      if (level.binsPerSecond >= wanted) chosen = level;
    }
    return chosen;
  };

  const fitPixels = (lane) => lane.ws.getWidth() / Math.max(lane.data.duration, 1e-3);
  const pixelsPerSecond = (lane) => lane.zoom || fitPixels(lane);

  const stopOthers = (playing) => {
    for (const lane of lanes) {
      if (lane !== playing && lane.ws.isPlaying()) lane.ws.pause();
    }
  };

  const play = (lane, start, end) => {
    if (!lane.playable) return;
    stopOthers(lane);
    lane.ws.play(start, end).catch(() => {});
  };

  // Zooms `lane` to `px` pixels a second (0: the whole recording in view), keeping time `at` where it is.
  const zoomTo = (lane, px, at) => {
    if (!lane.ws.getDecodedData()) return; // not drawn yet
    const fit = fitPixels(lane);
    const most = lane.levels[0].binsPerSecond * 4;
    px = px <= fit * 1.001 ? 0 : Math.min(px, most);
    const shown = px || fit;
    const anchor = at ?? lane.ws.getScroll() / pixelsPerSecond(lane) + lane.ws.getWidth() / 2 / pixelsPerSecond(lane);
    const offset = at == null ? lane.ws.getWidth() / 2 : anchor * pixelsPerSecond(lane) - lane.ws.getScroll();
    const level = levelFor(lane, shown);
    lane.zoom = px;
    lane.container.classList.toggle('zoomed', shown >= 40);
    spaceLabels(lane, shown);
    lane.ws.zoom(px);
    if (level !== lane.level) {
      // Loading the same file again with other peaks draws them: it leaves the player as it is.
      lane.level = level;
      lane.ws.load(lane.url, [level.highs, level.lows], lane.data.duration).catch(() => {});
    }
    lane.ws.setScroll(Math.max(0, anchor * shown - offset));
    const label = lane.container.querySelector('.shown');
    if (label) label.textContent = secondsText(lane.ws.getWidth() / shown) + ' in view';
  };

  // A time label every 100 px or so, at a round step, with a tick between two labels.
  const labelSteps = [0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200];
  const spaceLabels = (lane, pxPerSec) => {
    const step = labelSteps.find((s) => s * pxPerSec >= 100) ?? labelSteps[labelSteps.length - 1];
    Object.assign(lane.timeline.options, { timeInterval: step / 2, primaryLabelInterval: step, secondaryLabelInterval: step });
  };

  // Time `t` at the left edge, `before` seconds in (the player's duration is unknown while new peaks load).
  const scrollToTime = (lane, t, before = 0) => lane.ws.setScroll(Math.max(0, (t - before) * pixelsPerSecond(lane)));

  const secondsText = (s) => (s >= 100 ? Math.round(s) + ' s' : s >= 10 ? s.toFixed(1) + ' s' : s.toFixed(2) + ' s');

  // What was clicked, in words, with a button that plays its source when it has one on the page.
  const describe = (item) => {
    if (!info) return;
    info.textContent = item.title;
    const source = item.source;
    if (source) {
      const from = lanes.find((l) => l.href === source.href && l.playable);
      if (from) {
        const button = document.createElement('button');
        button.type = 'button';
        button.className = 'source';
        button.textContent = 'play its source';
        button.addEventListener('click', () => {
          scrollToTime(from, source.start, 1);
          play(from, source.start, source.end);
        });
        info.append(' ', button);
      }
    }
  };

  const makeLane = (container) => {
    const data = JSON.parse(container.querySelector('script.lane-data').textContent);
    const media = container.querySelector('audio');
    const lane = { container, data, levels: levelsOf(data), href: container.dataset.src || '', zoom: 0 };
    lane.playable = !!media && lane.href !== '';
    // As the player names its source, so that loading new peaks finds it unchanged.
    lane.url = lane.playable ? new URL(lane.href, document.baseURI).href : undefined;
    lane.level = lane.levels[lane.levels.length - 1];
    const regions = WaveSurfer.Regions.create();
    lane.timeline = WaveSurfer.Timeline.create({ height: 18, style: { color: '#444', fontSize: '11px' } });
    spaceLabels(lane, (container.clientWidth || 1000) / Math.max(data.duration, 1e-3));
    const plugins = [regions, lane.timeline];
    lane.ws = WaveSurfer.create({
      container: container.querySelector('.wave'),
      height: data.pieces ? 60 : 120,
      waveColor: '#3a3a3a',
      progressColor: '#3a3a3a',
      cursorColor: '#c00000',
      cursorWidth: lane.playable ? 1 : 0,
      interact: false,
      fillParent: true,
      minPxPerSec: 0,
      autoScroll: false, // else every redraw scrolls back to the cursor, wherever the reader had scrolled
      autoCenter: false,
      media: media || undefined,
      url: lane.url,
      peaks: [lane.level.highs, lane.level.lows],
      duration: data.duration,
      plugins,
    });
    lane.regions = regions;
    // The plugin shows only the regions in view, but each region checks itself from a timer of its own,
    // reading the layout between one region's change and the next: thousands of layouts, tens of seconds
    // for an hour. Here one pass over all of them reads once, then adds and removes. Nor do labels need
    // moving off each other (the plugin compares every pair): words and pauses never overlap in time.
    const shown = [];
    regions.virtualAppend = (region, container, element) => shown.push({ region, container, element });
    regions.avoidOverlapping = () => {};
    const showInView = () => {
      if (shown.length === 0) return;
      const full = shown[0].container.clientWidth;
      const duration = lane.ws.getDuration() || data.duration;
      const width = lane.ws.getWidth();
      const from = lane.ws.getScroll() - width; // a screen either side, so a scroll finds them there
      const to = lane.ws.getScroll() + 2 * width;
      for (const { region, container, element } of shown) {
        const left = (region.start / duration) * full;
        const right = Math.max(left + 1, (region.end / duration) * full);
        const wanted = right > from && left < to;
        if (wanted && !element.parentElement) container.appendChild(element);
        else if (!wanted && element.parentElement) element.remove();
      }
    };
    // The time axis's notches likewise, each time it is made again for a zoom.
    let notches = [];
    let made = [];
    lane.timeline.virtualAppend = (left, container, element) => made.push({ left, container, element });
    const showNotches = () => {
      const width = lane.ws.getWidth();
      const from = lane.ws.getScroll() - width;
      const to = lane.ws.getScroll() + 2 * width;
      for (const { left, container, element } of notches) {
        const wanted = left > from && left < to;
        if (wanted && !element.parentElement) container.appendChild(element);
        else if (!wanted && element.parentElement) element.remove();
      }
    };
    lane.timeline.on('ready', () => {
      notches = made;
      made = [];
      showNotches();
    });
    for (const event of ['scroll', 'zoom', 'redraw']) {
      lane.ws.on(event, showInView);
      lane.ws.on(event, showNotches);
    }
    const add = (item, id, colour) => {
      const region = regions.addRegion({
        id,
        start: item.start,
        end: Math.max(item.end, item.start + 1e-3),
        color: colour,
        drag: false,
        resize: false,
        content: item.text || undefined,
      });
      region.item = item;
      if (region.element) region.element.style.cursor = 'pointer';
    };
    const colours = data.colours;
    // Only once the waveform knows its duration: a region made before it would be clamped to 0.
    lane.ready = new Promise((resolve) =>
      lane.ws.once('ready', () => {
        data.words?.forEach((w, k) => add(w, 'w' + k, colours[w.class] + '66'));
        data.pauses?.forEach((p, k) => add(p, 'p' + k, data.pause_colour + '55'));
        data.pieces?.forEach((p, k) => add(p, 'o' + k, (p.class ? colours[p.class] : data.pause_colour) + 'aa'));
        showInView();
        resolve();
      }),
    );
    regions.on('region-clicked', (region, event) => {
      event.stopPropagation();
      const item = region.item;
      describe(item);
      if (lane.playable) {
        play(lane, item.start, item.end);
      } else if (item.source) {
        const from = lanes.find((l) => l.href === item.source.href && l.playable);
        if (from) play(from, item.source.start, item.source.end);
      }
    });
    lane.ws.getWrapper().addEventListener('wheel', (event) => {
      if (event.shiftKey || Math.abs(event.deltaX) > Math.abs(event.deltaY)) return; // a scroll
      event.preventDefault();
      const box = lane.ws.getWrapper().parentElement.getBoundingClientRect();
      const x = event.clientX - box.left;
      const at = (lane.ws.getScroll() + x) / pixelsPerSecond(lane);
      const delta = event.deltaY * (event.deltaMode === 1 ? 40 : 1); // lines, as some mice give, or pixels
      zoomTo(lane, pixelsPerSecond(lane) * Math.pow(1.0025, -delta), at);
    }, { passive: false });
    for (const button of container.querySelectorAll('button[data-zoom]')) {
      button.addEventListener('click', () => {
        const how = button.dataset.zoom;
        if (how === 'fit') zoomTo(lane, 0);
        else if (how === 'in') zoomTo(lane, pixelsPerSecond(lane) * 2);
        else if (how === 'out') zoomTo(lane, pixelsPerSecond(lane) / 2);
        else zoomTo(lane, lane.ws.getWidth() / Number(how));
        active = lane;
      });
    }
    container.addEventListener('pointerenter', () => (active = lane));
    lanes.push(lane);
    return lane;
  };

  for (const container of document.querySelectorAll('.lane')) makeLane(container);
  active = lanes[0] || null;

  // Keys act on the lane last pointed at: + and - zoom, 0 shows it whole, the arrows scroll.
  document.addEventListener('keydown', (event) => {
    if (!active || event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.target instanceof HTMLInputElement) return;
    const px = pixelsPerSecond(active);
    const step = active.ws.getWidth() / 4;
    const keys = {
      '+': () => zoomTo(active, px * 2),
      '=': () => zoomTo(active, px * 2),
      '-': () => zoomTo(active, px / 2),
      '0': () => zoomTo(active, 0),
      ArrowRight: () => active.ws.setScroll(active.ws.getScroll() + step),
      ArrowLeft: () => active.ws.setScroll(Math.max(0, active.ws.getScroll() - step)),
    };
    if (keys[event.key]) {
      event.preventDefault();
      keys[event.key]();
    }
  });

  // What the browser tests and a curious reader can reach.
  window.yammoReport = {
    lanes,
    zoomTo,
    scrollToTime,
    ready: Promise.all(lanes.map((l) => l.ready)),
  };
})();
