import Image from "next/image";

/** The emblem file; the brand, the nothing-selected block and the about box all draw it. */
export const EMBLEM_SRC = "/assets/images/icon.png";

export interface EmblemProps {
  size: number;
  alt?: string;
  /** Load eagerly and preload from the document head (the brand of the first paint); lazy otherwise. */
  preload?: boolean;
}

/** The emblem through the framework's image component, served as stored (no resizing or format change). */
export function Emblem({ size, alt = "", preload = false }: EmblemProps) {
  return <Image src={EMBLEM_SRC} width={size} height={size} alt={alt} unoptimized preload={preload} />;
}
