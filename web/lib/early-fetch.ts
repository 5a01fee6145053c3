/**
 * Requests that the document starts before the page script has booted.
 *
 * The data files are most of what the page waits for, and their transfer runs at the web view's own pace;
 * started by a small inline script in the document's head, it runs while the page script is still arriving
 * and hydrating, instead of after it. Each request is the page's plain fetch, made once: the loading code
 * takes the pending response for its path instead of asking again, and only once, so that a later run asks
 * the origin afresh for a file that failed.
 */

/** Where the document leaves its pending requests, keyed by path. */
const PENDING = "__ostrelEarlyFetches";

type PendingFetches = Record<string, Promise<Response> | undefined>;

function pendingFetches(): PendingFetches | undefined {
  return (globalThis as { [PENDING]?: PendingFetches })[PENDING];
}

/**
 * The inline script that starts a plain fetch of each path. A rejection is already watched for where it is
 * left, so that a request nobody takes (a page that never boots) reports nothing; the one who takes it still
 * sees the rejection.
 */
export function earlyFetchScript(paths: readonly string[]): string {
  return (
    `(function(p,d){for(var i=0;i<p.length;i++){var r=fetch(p[i]);r.catch(function(){});d[p[i]]=r}` +
    `self.${PENDING}=d})(${JSON.stringify(paths)},{})`
  );
}

/** The document's pending request for `path`, handed out once; undefined when it made none. */
export function takeEarlyFetch(path: string): Promise<Response> | undefined {
  const pending = pendingFetches();
  if (pending === undefined) return undefined;
  const response = pending[path];
  if (response !== undefined) pending[path] = undefined;
  return response;
}
