// Checks the report's browser tests (and the bench) make of a page.

// Media elements that note what they were asked to play, and from where, rather than play it: so that a
// test reads the time a click set, not one the playback has since moved on from. `window.played` lists
// { src, at } for each play().
export async function stubPlayback(page) {
  await page.evaluate(() => {
    window.played = [];
    HTMLMediaElement.prototype.play = function () {
      window.played.push({ src: this.currentSrc || this.src, at: this.currentTime });
      return Promise.resolve();
    };
  });
}

// Every visible text of the page (its shadow trees too) whose colour does not reach WCAG AA's 4.5:1 on
// what it is drawn on: the backgrounds of its ancestors laid one over another on the page's white, or for
// SVG text the colour its data-bg attribute names (the shape it sits on), and its ancestors' opacity.
export async function contrastFailures(page) {
  return page.evaluate(() => {
    const parse = (text) => {
      const m = text.match(/rgba?\(([^)]+)\)/);
      if (m) {
        const [r, g, b, a = 1] = m[1].split(/[ ,/]+/).filter(Boolean).map(Number);
        return { r, g, b, a };
      }
      const hex = text.match(/^#([0-9a-f]{6})$/i);
      if (hex) {
        const v = parseInt(hex[1], 16);
        return { r: v >> 16, g: (v >> 8) & 255, b: v & 255, a: 1 };
      }
      return null;
    };
    const over = (top, below) => ({
      r: top.r * top.a + below.r * (1 - top.a),
      g: top.g * top.a + below.g * (1 - top.a),
      b: top.b * top.a + below.b * (1 - top.a),
      a: 1,
    });
    const luminance = ({ r, g, b }) => {
      const lin = (v) => ((v /= 255) <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4));
      return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
    };
    const ratio = (a, b) => {
      const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
      return (x + 0.05) / (y + 0.05);
    };
    const up = (el) => el.parentElement || (el.parentNode && el.parentNode.host) || null;
    const white = { r: 255, g: 255, b: 255, a: 1 };
    const backgroundOf = (el) => {
      const layers = [];
      for (let e = el; e; e = up(e)) {
        if (e instanceof SVGElement && e.dataset && e.dataset.bg) {
          layers.push(parse(e.dataset.bg));
          break;
        }
        const bg = parse(getComputedStyle(e).backgroundColor);
        if (bg && bg.a > 0) layers.push(bg);
        if (bg && bg.a >= 1) break;
      }
      return layers.reverse().reduce((below, top) => over(top, below), white);
    };
    const opacityOf = (el) => {
      let o = 1;
      for (let e = el; e; e = up(e)) o *= Number(getComputedStyle(e).opacity);
      return o;
    };
    const failures = [];
    const visit = (root) => {
      for (const el of root.querySelectorAll('*')) {
        if (el.shadowRoot) visit(el.shadowRoot);
        if (['SCRIPT', 'STYLE', 'TITLE', 'title', 'AUDIO'].includes(el.tagName)) continue;
        const own = [...el.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim() !== '');
        if (own.length === 0) continue;
        const box = el.getBoundingClientRect();
        const style = getComputedStyle(el);
        if (box.width === 0 || box.height === 0 || style.visibility === 'hidden' || style.display === 'none') continue;
        if (el.closest && el.closest('title')) continue;
        const isSvg = el instanceof SVGElement;
        const colour = parse(isSvg ? style.fill : style.color);
        if (!colour) continue;
        const background = backgroundOf(el);
        const seen = over({ ...colour, a: colour.a * opacityOf(el) }, background);
        const contrast = ratio(seen, background);
        if (contrast < 4.5) {
          failures.push({ text: own.map((n) => n.textContent.trim()).join(' ').slice(0, 40), colour: isSvg ? style.fill : style.color, contrast: Number(contrast.toFixed(2)) });
        }
      }
    };
    visit(document);
    return failures;
  });
}
