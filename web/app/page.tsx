import DictionaryPage from "@/components/DictionaryPage";

export default DictionaryPage;
