import { Modal } from "./Modal";

const ABOUT_TEXT =
  "The Ostrel Dictionary is a modern free tool for preserving and promoting the Ostrel language. It supports English-to-Ostrel and Ostrel-to-English translations, featuring offline access, grammar guides, pronunciation aids, and categorized word lists. Users can suggest updates to ensure the dictionary evolves with the language.";

export function AboutBox({ onClose }: { onClose: () => void }) {
  return (
    <Modal title="The Ostrel Dictionary" image onClose={onClose}>
      <p className="about-copy">{ABOUT_TEXT}</p>
      <span className="about-note">Version 1.7.0</span>
    </Modal>
  );
}
