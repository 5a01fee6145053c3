import type { NextConfig } from "next";

// The page is exported once as static files and served from inside the
// desktop executable, so nothing may depend on a server at run time.
const config: NextConfig = {
  output: "export",
  images: { unoptimized: true },
  trailingSlash: false,
  poweredByHeader: false,
  reactStrictMode: true,
};

export default config;
