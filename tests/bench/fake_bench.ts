// A node benchmark in miniature for the lifetime tests: it watches its
// launchers as bench/browser/bench.ts does (more often, to keep the tests
// short), prints its own and its parent's process ids as JSON, then waits.
import { endWithLaunchers } from "../../bench/browser/launchers";

endWithLaunchers(100);
console.log(JSON.stringify({ bench: process.pid, parent: process.ppid }));
setInterval(() => {}, 1000);
