export interface TranslationRowProps {
  label: string;
  value: string;
  featured?: boolean;
}

/** One labelled translation or explanation of the definition pane; the Ostrel rows are featured. */
export function TranslationRow({ label, value, featured = false }: TranslationRowProps) {
  return (
    <section className={featured ? "translation featured" : "translation"}>
      <p>{label}</p>
      <div>{value}</div>
    </section>
  );
}
