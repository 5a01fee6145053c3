/*
 * The worker that makes the search's index off the page's thread, in one of
 * two ways. Either it takes the data files' bodies as they arrive and, once
 * the page names the files of its joined list, makes the index from them
 * (see index-bodies.ts); or it takes the entries in pieces, in position order
 * (see index-request.ts). Either way it sends back the folded texts, then the
 * collation order, each made as the page's own thread would make them (the
 * collation with the page's locale), and then ends: it keeps nothing.
 */
import { collateAll, joinBodies, takeBody, type BuiltFiles, type JoinRequest } from "./index-bodies";
import { addRequest, type IndexRequest } from "./index-request";
import { TextsBuilder, type FoldedTexts } from "./search-index";

/** A data file's body, handed over (not copied) as soon as the page has it. */
export interface BodyMessage {
  readonly body: { readonly file: string; readonly buffer: ArrayBuffer };
}

export interface JoinMessage {
  readonly join: JoinRequest;
}

export type IndexMessage = IndexRequest | BodyMessage | JoinMessage;

/** `failed`: the bodies do not make the page's list; nothing more will come. */
export type IndexAnswer = { readonly texts: FoldedTexts } | { readonly collated: Int32Array } | { readonly failed: true };

let builder: TextsBuilder | undefined;
const headwords: string[] = [];
const built: BuiltFiles = new Map();

/** The buffers of the texts, handed over rather than copied. */
function buffers(texts: FoldedTexts): ArrayBuffer[] {
  const { headwords: order, heads, plain, allValues } = texts;
  const { valueStarts, valueFrom, valueKeys, byteSets } = allValues;
  const arrays = [order.order, order.keys, heads.starts, heads.plain, plain, allValues.starts, valueStarts, valueFrom, valueKeys, byteSets];
  return [...new Set(arrays.map((array) => array.buffer as ArrayBuffer))];
}

const sendTexts = (texts: FoldedTexts) => self.postMessage({ texts } satisfies IndexAnswer, { transfer: buffers(texts) });

function sendCollated(collated: Int32Array): void {
  self.postMessage({ collated } satisfies IndexAnswer, { transfer: [collated.buffer as ArrayBuffer] });
  self.close();
}

self.onmessage = (event: MessageEvent<IndexMessage>) => {
  const message = event.data;
  if ("body" in message) return takeBody(built, message.body.file, message.body.buffer);
  if ("join" in message) {
    const index = joinBodies(built, message.join, sendTexts);
    if (index === undefined) {
      self.postMessage({ failed: true } satisfies IndexAnswer);
      self.close();
    } else sendCollated(index.collated);
    return;
  }
  builder ??= new TextsBuilder(message.count);
  addRequest(message, builder, headwords);
  if (message.to < message.count) return;
  const texts = builder.finish();
  sendTexts(texts);
  sendCollated(collateAll(headwords, message.locale));
};
