import type { Metadata } from "next";
import type { ReactNode } from "react";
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

export default function RootLayout({ children }: { children: ReactNode }) {
  return (
    <html lang="en">
      <body>{children}</body>
    </html>
  );
}
