// @vitest-environment jsdom
import { cleanup, render } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { Icon, type IconName } from "@/components/Icon";

afterEach(cleanup);

const GEAR =
  "M19.4 15a1.7 1.7 0 0 0 .3 1.9l.1.1-2.8 2.8-.1-.1a1.7 1.7 0 0 0-1.9-.3 1.7 1.7 0 0 0-1 1.6v.2h-4V21a1.7 1.7 0 0 0-1-1.6 1.7 1.7 0 0 0-1.9.3l-.1.1L4.2 17l.1-.1a1.7 1.7 0 0 0 .3-1.9A1.7 1.7 0 0 0 3 14H2.8v-4H3a1.7 1.7 0 0 0 1.6-1 1.7 1.7 0 0 0-.3-1.9L4.2 7 7 4.2l.1.1A1.7 1.7 0 0 0 9 4.6a1.7 1.7 0 0 0 1-1.6v-.2h4V3a1.7 1.7 0 0 0 1 1.6 1.7 1.7 0 0 0 1.9-.3l.1-.1L19.8 7l-.1.1a1.7 1.7 0 0 0-.3 1.9 1.7 1.7 0 0 0 1.6 1h.2v4H21a1.7 1.7 0 0 0-1.6 1Z";

// Each child as tag plus its attributes in document order, to catch both wrong values and stray attributes.
const EXPECTED: Record<IconName, string[]> = {
  search: ['circle cx="11" cy="11" r="7"', 'path d="m20 20-4-4"'],
  book: ['path d="M4 19.5A2.5 2.5 0 0 1 6.5 17H20V4H6.5A2.5 2.5 0 0 0 4 6.5z"', 'path d="M4 6.5v13"'],
  bookmark: ['path d="M6 3h12v18l-6-4-6 4z"'],
  clock: ['circle cx="12" cy="12" r="9"', 'path d="M12 7v5l3 2"'],
  info: ['circle cx="12" cy="12" r="9"', 'path d="M12 11v5M12 8h.01"'],
  chevron: ['path d="m9 18 6-6-6-6"'],
  x: ['path d="m6 6 12 12M18 6 6 18"'],
  menu: ['path d="M4 7h16M4 12h16M4 17h16"'],
  settings: ['circle cx="12" cy="12" r="3"', `path d="${GEAR}"`],
  copy: [
    'rect x="8" y="8" width="11" height="11" rx="2"',
    'path d="M16 8V6a2 2 0 0 0-2-2H6a2 2 0 0 0-2 2v8a2 2 0 0 0 2 2h2"',
  ],
  back: ['path d="m15 18-6-6 6-6"'],
};

function describeChild(element: Element): string {
  const attributes = Array.from(element.attributes, (a) => `${a.name}="${a.value}"`);
  return [element.tagName, ...attributes].join(" ");
}

function renderSvg(node: ReactElement): SVGSVGElement {
  const { container } = render(node);
  const svg = container.querySelector("svg");
  if (!svg) throw new Error("no svg rendered");
  expect(container.children).toHaveLength(1);
  return svg;
}

describe("Icon", () => {
  it.each(Object.entries(EXPECTED))("draws %s with exactly its shapes", (name, shapes) => {
    const svg = renderSvg(<Icon name={name as IconName} />);
    expect(Array.from(svg.children, describeChild)).toEqual(shapes);
  });

  it("sets the fixed stroke attributes and hides itself from assistive technology", () => {
    const svg = renderSvg(<Icon name="copy" size={17} />);
    expect(Object.fromEntries(Array.from(svg.attributes, (a) => [a.name, a.value]))).toEqual({
      "aria-hidden": "true",
      width: "17",
      height: "17",
      viewBox: "0 0 24 24",
      fill: "none",
      stroke: "currentColor",
      "stroke-width": "1.8",
      "stroke-linecap": "round",
      "stroke-linejoin": "round",
    });
  });

  it("is 20 × 20 without a size, keeping the 24 × 24 view box", () => {
    const svg = renderSvg(<Icon name="search" />);
    expect([svg.getAttribute("width"), svg.getAttribute("height"), svg.getAttribute("viewBox")]).toEqual([
      "20",
      "20",
      "0 0 24 24",
    ]);
  });

  it.each(["unknown", "toString", "constructor", ""])(
    "draws nothing for the name %j but keeps its size",
    (name) => {
      const svg = renderSvg(<Icon name={name as IconName} size={28} />);
      expect(svg.children).toHaveLength(0);
      expect(svg.getAttribute("width")).toBe("28");
      expect(svg.getAttribute("aria-hidden")).toBe("true");
    },
  );
});
