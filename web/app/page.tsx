export default function Home() {
  return <main>The Ostrel Dictionary</main>;
}
