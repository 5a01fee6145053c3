/*
 * The worker that makes the search's index off the page's thread. It takes
 * the entries in pieces, in position order (see index-request.ts); after the
 * last piece it sends back the folded texts, then the collation order, each
 * made as the page's own thread would make them (the collation with the
 * page's locale).
 */
import { collationWork } from "./collation";
import { addRequest, type IndexRequest } from "./index-request";
import { TextsBuilder, type FoldedTexts } from "./search-index";

export type IndexAnswer = { readonly texts: FoldedTexts } | { readonly collated: Int32Array };

let builder: TextsBuilder | undefined;
const headwords: string[] = [];

/** The buffers of the texts, handed over rather than copied. */
function buffers(texts: FoldedTexts): ArrayBuffer[] {
  const { headwords: order, heads, plain, allValues } = texts;
  const { valueStarts, valueFrom, valueKeys, byteSets } = allValues;
  const arrays = [order.order, order.keys, heads.starts, heads.plain, plain, allValues.starts, valueStarts, valueFrom, valueKeys, byteSets];
  return [...new Set(arrays.map((array) => array.buffer as ArrayBuffer))];
}

self.onmessage = (event: MessageEvent<IndexRequest>) => {
  const request = event.data;
  builder ??= new TextsBuilder(request.count);
  addRequest(request, builder, headwords);
  if (request.to < request.count) return;
  const texts = builder.finish();
  self.postMessage({ texts } satisfies IndexAnswer, { transfer: buffers(texts) });
  const work = collationWork(headwords, new Intl.Collator(request.locale).compare);
  let step = work.next();
  while (!step.done) step = work.next();
  const collated = step.value;
  self.postMessage({ collated } satisfies IndexAnswer, { transfer: [collated.buffer as ArrayBuffer] });
};
