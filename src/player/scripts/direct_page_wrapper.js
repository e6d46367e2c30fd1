(function(){function run(){__MIVORA_DIRECT_PAGE_SCRIPT__}if(document.readyState==='loading'){document.addEventListener('DOMContentLoaded',run);}else{run();}})();
