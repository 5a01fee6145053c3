import type { ReactNode } from "react";
import { Icon } from "./Icon";
import { Emblem } from "./Emblem";

export interface ModalProps {
  title: string;
  onClose: () => void;
  image?: boolean;
  children?: ReactNode;
}

/**
 * A centred box over a dimmed backdrop. It closes on the press of a mouse
 * button on the backdrop, not on the click, so a press that starts inside the
 * box and is released outside it keeps the dialog open. Focus is left alone.
 */
export function Modal({ title, onClose, image = false, children }: ModalProps) {
  return (
    <div className="modal-backdrop" role="presentation" onMouseDown={onClose}>
      <section
        className="about-modal"
        role="dialog"
        aria-modal="true"
        aria-labelledby="modal-title"
        onMouseDown={(event) => event.stopPropagation()}
      >
        <button className="modal-close" aria-label="Close" onClick={onClose}>
          <Icon name="x" size={20} />
        </button>
        {image && <Emblem size={74} />}
        <h2 id="modal-title">{title}</h2>
        {children}
      </section>
    </div>
  );
}
