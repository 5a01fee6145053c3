/** The names of the screen's line icons. */
export type IconName =
  | "search"
  | "book"
  | "bookmark"
  | "clock"
  | "info"
  | "chevron"
  | "x"
  | "menu"
  | "settings"
  | "copy"
  | "back";

/** One child shape of an icon, with exactly the attributes it is drawn with. */
export type IconShape =
  | { kind: "path"; d: string }
  | { kind: "circle"; cx: string; cy: string; r: string }
  | { kind: "rect"; x: string; y: string; width: string; height: string; rx: string };

const GEAR_PATH =
  "M19.4 15a1.7 1.7 0 0 0 .3 1.9l.1.1-2.8 2.8-.1-.1a1.7 1.7 0 0 0-1.9-.3 1.7 1.7 0 0 0-1 1.6v.2h-4V21a1.7 1.7 0 0 0-1-1.6 1.7 1.7 0 0 0-1.9.3l-.1.1L4.2 17l.1-.1a1.7 1.7 0 0 0 .3-1.9A1.7 1.7 0 0 0 3 14H2.8v-4H3a1.7 1.7 0 0 0 1.6-1 1.7 1.7 0 0 0-.3-1.9L4.2 7 7 4.2l.1.1A1.7 1.7 0 0 0 9 4.6a1.7 1.7 0 0 0 1-1.6v-.2h4V3a1.7 1.7 0 0 0 1 1.6 1.7 1.7 0 0 0 1.9-.3l.1-.1L19.8 7l-.1.1a1.7 1.7 0 0 0-.3 1.9 1.7 1.7 0 0 0 1.6 1h.2v4H21a1.7 1.7 0 0 0-1.6 1Z";

/** The shapes of every icon, in drawing order, on a 24 × 24 grid. */
export const ICON_SHAPES: Readonly<Record<IconName, readonly IconShape[]>> = {
  search: [
    { kind: "circle", cx: "11", cy: "11", r: "7" },
    { kind: "path", d: "m20 20-4-4" },
  ],
  book: [
    { kind: "path", d: "M4 19.5A2.5 2.5 0 0 1 6.5 17H20V4H6.5A2.5 2.5 0 0 0 4 6.5z" },
    { kind: "path", d: "M4 6.5v13" },
  ],
  bookmark: [{ kind: "path", d: "M6 3h12v18l-6-4-6 4z" }],
  clock: [
    { kind: "circle", cx: "12", cy: "12", r: "9" },
    { kind: "path", d: "M12 7v5l3 2" },
  ],
  info: [
    { kind: "circle", cx: "12", cy: "12", r: "9" },
    { kind: "path", d: "M12 11v5M12 8h.01" },
  ],
  chevron: [{ kind: "path", d: "m9 18 6-6-6-6" }],
  x: [{ kind: "path", d: "m6 6 12 12M18 6 6 18" }],
  menu: [{ kind: "path", d: "M4 7h16M4 12h16M4 17h16" }],
  settings: [
    { kind: "circle", cx: "12", cy: "12", r: "3" },
    { kind: "path", d: GEAR_PATH },
  ],
  copy: [
    { kind: "rect", x: "8", y: "8", width: "11", height: "11", rx: "2" },
    { kind: "path", d: "M16 8V6a2 2 0 0 0-2-2H6a2 2 0 0 0-2 2v8a2 2 0 0 0 2 2h2" },
  ],
  back: [{ kind: "path", d: "m15 18-6-6 6-6" }],
};

function renderShape(shape: IconShape, index: number) {
  switch (shape.kind) {
    case "path":
      return <path key={index} d={shape.d} />;
    case "circle":
      return <circle key={index} cx={shape.cx} cy={shape.cy} r={shape.r} />;
    case "rect":
      return (
        <rect key={index} x={shape.x} y={shape.y} width={shape.width} height={shape.height} rx={shape.rx} />
      );
  }
}

export interface IconProps {
  name: IconName;
  /** Width and height in pixels; the view box stays 24 × 24, so shapes and stroke scale with it. */
  size?: number;
}

/**
 * A stroked line icon that takes its colour from the surrounding text colour.
 * Always hidden from assistive technology: a button holding only an icon names itself with `aria-label`.
 */
export function Icon({ name, size = 20 }: IconProps) {
  // Guarded lookup: a name from outside the table (e.g. from untyped data) draws an empty box rather than failing.
  const shapes: readonly IconShape[] = Object.hasOwn(ICON_SHAPES, name) ? ICON_SHAPES[name] : [];
  return (
    <svg
      aria-hidden="true"
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.8"
      strokeLinecap="round"
      strokeLinejoin="round"
    >
      {shapes.map(renderShape)}
    </svg>
  );
}

export default Icon;
