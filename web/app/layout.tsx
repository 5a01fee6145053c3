import type { Metadata } from "next";
import type { ReactNode } from "react";
import { earlyFetchScript } from "@/lib/early-fetch";
import { sourcePath } from "@/lib/load";
import { DICTIONARY_SOURCES } from "@/lib/sources";
import "./globals.css";

// The first page icon is app/favicon.ico, which the framework links itself
// (with its size, type and a content query); these are the other two.
export const metadata: Metadata = {
  title: "The Ostrel Dictionary",
  description: "English, Burmese, Sgaw Ostrel, West Pwo Ostrel, and East Pwo Ostrel dictionary.",
  icons: {
    icon: "/assets/images/favicon.png",
    apple: "/assets/images/icon.png",
  },
};

// The nine data files are asked for by the document itself, so that their transfer starts with it rather
// than after the page script has booted and rendered; the loading effect then takes these requests.
const EARLY_FETCHES = earlyFetchScript(DICTIONARY_SOURCES.map(sourcePath));

export default function RootLayout({ children }: { children: ReactNode }) {
  return (
    <html lang="en">
      <head>
        <script dangerouslySetInnerHTML={{ __html: EARLY_FETCHES }} />
      </head>
      <body>{children}</body>
    </html>
  );
}
