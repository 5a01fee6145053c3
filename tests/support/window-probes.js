// Measurements taken inside the page, the same in every engine: the real
// window (tests/host/window_test.py, through WebDriver) and headless Chromium
// (tests/visual) evaluate this one expression and call its members, so both
// judge the screen by the same figures.
//
// The file is one object expression, so that either driver can evaluate it
// as it stands: `(SOURCE).name(...args)`.
({
  /** Left, top, width, height of the first element that matches. */
  rect(selector) {
    const element = document.querySelector(selector);
    if (!element) return null;
    const r = element.getBoundingClientRect();
    return [r.left, r.top, r.width, r.height];
  },

  /** The language select beside the search box, as laid out and styled. */
  selectLook() {
    const select = document.querySelector(".select-control select");
    const style = getComputedStyle(select);
    return {
      select: this.rect(".select-control select"),
      control: this.rect(".select-control"),
      search: this.rect(".search-box"),
      appearance: style.appearance || style.webkitAppearance,
      color: style.color,
      background: style.backgroundColor,
      panel: getComputedStyle(document.querySelector(".topbar")).backgroundColor,
    };
  },

  /**
   * The ink of each matching element's text against the element's own box,
   * which clips it: how far the ink's top lies below the box's top and its
   * bottom above the box's bottom (negative: cut off). The text is drawn on
   * a canvas in the element's font, which falls back as the element does,
   * and its inked rows are found from the pixels; the baseline comes from an
   * empty inline block put in the element for the moment.
   */
  inkRoom(selector, pattern) {
    const script = new RegExp(pattern);
    const canvas = document.createElement("canvas");
    const context = canvas.getContext("2d", { willReadFrequently: true });
    const found = [];
    for (const element of document.querySelectorAll(selector)) {
      const text = element.textContent ?? "";
      if (!script.test(text)) continue;
      const style = getComputedStyle(element);
      const size = parseFloat(style.fontSize);
      const font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
      context.font = font;
      canvas.width = Math.ceil(context.measureText(text).width) + 2 * size;
      canvas.height = Math.ceil(4 * size);
      context.font = font;
      context.textBaseline = "alphabetic";
      context.fillText(text, size, 2 * size);
      const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
      let first = -1;
      let last = -1;
      for (let y = 0; y < canvas.height; y++) {
        for (let x = 0; x < canvas.width; x++) {
          if (pixels[(y * canvas.width + x) * 4 + 3] > 24) {
            if (first < 0) first = y;
            last = y;
            break;
          }
        }
      }
      if (first < 0) continue;
      const marker = document.createElement("span");
      marker.style.cssText = "display:inline-block;width:0;height:0;vertical-align:baseline";
      element.prepend(marker);
      const baseline = marker.getBoundingClientRect().bottom;
      marker.remove();
      const box = element.getBoundingClientRect();
      found.push({
        text,
        selector,
        above: baseline - (2 * size - first) - box.top,
        below: box.bottom - (baseline + (last + 1 - 2 * size)),
      });
    }
    return found;
  },

  /** The width of `text` in the font of the first element that matches, in `family` or its own. */
  textWidth(selector, text, family) {
    const element = document.querySelector(selector);
    const style = getComputedStyle(element);
    const probe = document.createElement("span");
    probe.style.cssText = "position:absolute;left:0;top:0;visibility:hidden;white-space:pre";
    for (const name of ["font-style", "font-weight", "font-size", "letter-spacing", "text-transform"]) {
      probe.style.setProperty(name, style.getPropertyValue(name));
    }
    probe.style.fontFamily = family ?? style.fontFamily;
    probe.textContent = text;
    document.body.append(probe);
    const width = probe.getBoundingClientRect().width;
    probe.remove();
    return width;
  },

  /**
   * Which of `families` (each a CSS family: quoted name or generic) draws
   * `text` in the element's font: the widths of the text in the element's own
   * family list and in each family alone. The caller picks the family whose
   * width is the element's.
   */
  faceWidths(selector, text, families) {
    const widths = {};
    for (const family of families) widths[family] = this.textWidth(selector, text, family);
    return { own: this.textWidth(selector, text), widths };
  },

  /** Computed colours of text and of the surface behind it, for contrast. */
  colours(pairs) {
    return pairs.map(([textSelector, surfaceSelector]) => {
      const text = document.querySelector(textSelector);
      const surface = document.querySelector(surfaceSelector);
      return {
        text: textSelector,
        colour: text ? getComputedStyle(text).color : null,
        surface: surface ? getComputedStyle(surface).backgroundColor : null,
      };
    });
  },
})
