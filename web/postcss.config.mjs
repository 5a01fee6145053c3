// Tailwind's PostCSS plugin resolves the base reset that globals.css imports
// into its own cascade layer; the page uses no utility classes, so nothing
// else of Tailwind ends up in the stylesheet.
const config = {
  plugins: {
    "@tailwindcss/postcss": {},
  },
};

export default config;
